// The operator's console: sign-in, its protection against other sites, and the two editors.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>

#include "live/FeedCreative.h"
#include "live/RemoteKeys.h"
#include "LiveFixture.h"

namespace {

using Json = nlohmann::json;

// Reads the file in binary mode so the bytes stay exactly as shipped, because a later test
// compares them with what the server sends back. A file that cannot be opened gives an empty
// string here, not an error.
std::string ShippedPicture() {
    std::ifstream in(std::string(SINKHOLE_SHIPPED_CONTENT_DIR) + "/ads/pictures/level-4.png", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The smallest PNG header of the given size: enough for the checks, which read only the header.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
    // The length 16 must be given because the literal holds zero bytes, and a plain C string would
    // end at the first one. It covers 8 bytes of signature, 4 of chunk length (0x0d, 13) and 4 of
    // chunk name.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores sizes with the highest byte first, so a width of 2049 becomes 00 00 08 01.
    for (std::uint32_t v : {width, height})
        for (int shift : {24, 16, 8, 0}) png += static_cast<char>((v >> shift) & 0xff);
    // Zeros stand in for the remaining header fields and the checksum, so the picture is 16 + 8 +
    // 20 = 44 bytes long and could not really be decoded.
    return png + std::string(20, '\0');
}

TEST(LiveConsole, SignInNeedsTheOperatorTokenWhichIsStoredOnlyHashed) {
    LiveFixture live;
    auto wrong = live.Client().Post("/console/api/sign-in", Json{{"token", "guess"}}.dump(), "application/json");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);
    EXPECT_TRUE(wrong->get_header_value("Set-Cookie").empty());
    auto summary = live.Client().Get("/console/api/summary");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->status, 401);

    // The same summary address that gave 401 without a cookie must give 200 with this session's
    // cookie, so the cookie alone is enough for reading.
    LiveFixture::Session session = live.SignIn();
    EXPECT_NE(session.cookie.find("sinkhole_live_session="), std::string::npos);
    auto signedIn = live.Client().Get("/console/api/summary", {{"Cookie", session.cookie}});
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(signedIn->status, 200);

    // Joins every value in the table, so the comparison below holds only if the hash is there and
    // no other text is. The plain token stored in another row would make the joined text longer
    // and fail the test.
    std::string stored;
    live.Db().InTransaction([&](Connection& c) {
        for (const SqlRow& row : c.Query("SELECT value FROM server_values")) stored += row[0].value_or("");
    });
    EXPECT_EQ(stored, Sha256Hex(LiveFixture::TOKEN));
}

TEST(LiveConsole, RepeatedWrongTokensFromOneAddressAreSlowedDown) {
    LiveFixture live;
    int status = 0;
    // Stops at the first 429, so the test fixes only that the slowdown comes by the eighth wrong
    // try, not the exact number.
    for (int i = 0; i < 8 && status != 429; ++i)
        status = live.Client().Post("/console/api/sign-in", Json{{"token", "guess"}}.dump(), "application/json")->status;
    EXPECT_EQ(status, 429);
}

TEST(LiveConsole, ChangesNeedTheSessionsCsrfTokenAndThisServersOrigin) {
    LiveFixture live;
    LiveFixture::Session session = live.SignIn();
    // One valid change serves every case, so a refusal can only come from the headers.
    const std::string change = Json{{"key", "inter_delay"}, {"value", 45}}.dump();
    struct Case {
        const char* what;
        httplib::Headers headers;
        int status;
    };
    // Each case gets a little further than the one before. The last has the right cookie and the
    // right CSRF token, so its 403 can only come from the Origin.
    const Case cases[] = {
        {"no session", {}, 401},
        {"the cookie alone, as another site's form would send it", {{"Cookie", session.cookie}}, 403},
        {"a wrong CSRF token", {{"Cookie", session.cookie}, {"X-CSRF-Token", "0000"}}, 403},
        {"another site's page", {{"Cookie", session.cookie}, {"X-CSRF-Token", session.csrf}, {"Origin", "https://evil.invalid"}},
         403},
    };
    for (const Case& c : cases) {
        auto res = live.Client().Post("/console/api/remote", c.headers, change, "application/json");
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
    }
    // Must run before the accepted change below: it shows that the refused requests stored
    // nothing, not merely that they answered with an error.
    EXPECT_EQ(live.store.RemoteValues(), Json::object());
    auto ok = live.Client().Post("/console/api/remote", session.Headers(), change, "application/json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    // The token is the right one, so 403 instead of 200 shows that signing in checks the Origin
    // too.
    auto crossSignIn = live.Client().Post("/console/api/sign-in", {{"Origin", "https://evil.invalid"}},
                                          Json{{"token", LiveFixture::TOKEN}}.dump(), "application/json");
    ASSERT_TRUE(crossSignIn);
    EXPECT_EQ(crossSignIn->status, 403);
}

TEST(LiveConsole, TheRemoteEditorRefusesWrongTypesAndKeepsAHistory) {
    LiveFixture live;
    LiveFixture::Session session = live.SignIn();
    auto set = [&](Json change) {
        return live.Client().Post("/console/api/remote", session.Headers(), change.dump(), "application/json")->status;
    };
    EXPECT_EQ(set({{"key", "rewarded_count_1"}, {"value", 3}}), 200);
    EXPECT_EQ(set({{"key", "inter_delay"}, {"value", 12.5}}), 200);
    EXPECT_EQ(set({{"key", "max_placement"}, {"value", "level_end"}}), 200);
    // These cover text and a fraction for an integer, a percentage above its limit, a boolean for
    // a number, a number for text, an unknown key, and no value at all. The last differs from a
    // null value, which is accepted further down and clears the key.
    const Json refused[] = {
        {{"key", "rewarded_count_1"}, {"value", "3"}},
        {{"key", "rewarded_count_1"}, {"value", 2.5}},
        {{"key", "rate_dialog_show_percentage"}, {"value", 101}},
        {{"key", "inter_delay"}, {"value", true}},
        {{"key", "max_placement"}, {"value", 4}},
        {{"key", "no_such_key"}, {"value", 1}},
        {{"key", "inter_delay"}},
    };
    for (const Json& change : refused) EXPECT_EQ(set(change), 400) << change.dump();

    // The game fetches the values set, typed as the game reads them.
    auto served = live.Client().Get("/remote-config");
    ASSERT_TRUE(served);
    EXPECT_EQ(Json::parse(served->body), (Json{{"inter_delay", 12.5}, {"max_placement", "level_end"}, {"rewarded_count_1", 3}}));

    EXPECT_EQ(set({{"key", "rewarded_count_1"}, {"value", nullptr}}), 200);  // back to the game's default
    // Asks for up to ten entries so that extra ones would show. Three values set and one cleared
    // make four; the seven refused changes leave none.
    Json history = live.store.RemoteHistory(10);
    ASSERT_EQ(history.size(), 4u);
    // The newest entry comes first, so index 0 is the clearing: old value 3, new value null.
    EXPECT_EQ(history[0]["key"], "rewarded_count_1");
    EXPECT_EQ(history[0]["old"], 3);
    EXPECT_TRUE(history[0]["new"].is_null());
    EXPECT_FALSE(Json::parse(live.Client().Get("/remote-config")->body).contains("rewarded_count_1"));
}

// Every key's range through the editor: the value at each limit is taken, the next one beyond refused.
TEST(LiveConsole, TheRemoteEditorTakesEachLimitAndRefusesTheNextValue) {
    LiveFixture live;
    LiveFixture::Session session = live.SignIn();
    auto set = [&](std::string_view key, const Json& value) {
        const std::string change = Json{{"key", key}, {"value", value}}.dump();
        return live.Client().Post("/console/api/remote", session.Headers(), change, "application/json")->status;
    };
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The cases come from the key table itself, so a key added there is tested without a change
    // here.
    for (const RemoteKey& key : GameRemoteKeys()) {
        SCOPED_TRACE(key.key);
        struct Edge {
            Json limit;
            Json beyond;
        };
        std::vector<Edge> edges;
        switch (key.type) {
            case RemoteKey::Type::Integer: {
                // The limits are kept as doubles; converting them makes the JSON carry 3 and not
                // 3.0, so an integer key gets a true integer. Limits of 0 and 100 would give the
                // pairs 0 and -1, 100 and 101.
                const auto min = static_cast<std::int64_t>(key.minimum);
                const auto max = static_cast<std::int64_t>(key.maximum);
                edges = {{min, min - 1}, {max, max + 1}};
                break;
            }
            case RemoteKey::Type::Number:
                // The neighbouring double is the smallest possible step past the limit. It
                // survives the trip because the JSON library writes doubles with enough digits to
                // read back the same value. The limits must be finite, as JSON has no infinity.
                edges = {{key.minimum, std::nextafter(key.minimum, -inf)},
                         {key.maximum, std::nextafter(key.maximum, inf)}};
                break;
            case RemoteKey::Type::Text:
                edges = {{std::string(256, 't'), std::string(257, 't')}};
                break;
            // A boolean has no range, so the list stays empty and the loop below does nothing for
            // it.
            case RemoteKey::Type::Boolean:
                break;
        }
        for (const Edge& edge : edges) {
            EXPECT_EQ(set(key.key, edge.limit), 200) << edge.limit.dump().substr(0, 40);
            EXPECT_EQ(set(key.key, edge.beyond), 400) << edge.beyond.dump().substr(0, 40);
        }
    }
}

// Every limit of the feed editor: the creative at it is saved, the next one beyond refused naming the field.
TEST(LiveConsole, TheFeedEditorTakesEachLimitAndRefusesTheNextValue) {
    LiveFixture live;
    LiveFixture::Session session = live.SignIn();
    // A creative that is valid as it stands; each case replaces one field, so that field alone
    // decides the outcome.
    const Json creative = {{"id", "edge"}, {"format", "banner"}, {"clickUrl", "https://sinkhole.invalid/"}};
    auto save = [&](const Json& c, const std::string& picture) {
        const std::string body = Json{{"creative", c}, {"picture", EncodeBase64(picture)}}.dump();
        return live.Client().Post("/console/api/feed", session.Headers(), body, "application/json");
    };
    // Lengths count characters: "ü" is two bytes.
    auto chars = [](size_t count, const std::string& start = "") {
        std::string text = start;
        for (size_t i = start.size(); i < count; ++i) text += "\xc3\xbc";
        return text;
    };
    struct Edge {
        const char* field;
        Json limit;
        Json beyond;
    };
    // The field "seconds" appears twice, once for its lower limit and once for its upper one.
    // Apart from the first case, the accepted creatives share the id "edge", so saving over an
    // existing id must work too.
    const Edge edges[] = {
        {"id", std::string(64, 'i'), std::string(65, 'i')},
        {"title", chars(60), chars(61)},
        {"text", chars(240), chars(241)},
        {"clickUrl", chars(2048, "https://sinkhole.invalid/"), chars(2049, "https://sinkhole.invalid/")},
        {"seconds", 1.0, std::nextafter(1.0, 0.0)},
        {"seconds", 60.0, std::nextafter(60.0, 100.0)},
    };
    for (const Edge& edge : edges) {
        SCOPED_TRACE(std::string(edge.field) + " = " + edge.limit.dump().substr(0, 40));
        Json at = creative, beyond = creative;
        at[edge.field] = edge.limit;
        beyond[edge.field] = edge.beyond;
        auto saved = save(at, ShippedPicture());
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->status, 200) << saved->body;
        auto refused = save(beyond, ShippedPicture());
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400);
        // The reply is JSON, so a quote inside its message is written as a backslash and a quote.
        // The search is for that pair followed by the field name.
        EXPECT_NE(refused->body.find(std::string("\\\"") + edge.field), std::string::npos) << refused->body;
    }

    struct PictureEdge {
        const char* what;
        std::string limit;
        std::string beyond;
    };
    const std::string png = PngHeader(100, 100);
    // The side not under test stays at 1, well inside the limit. The last case pads the 44-byte
    // header with zeros to exactly the largest size, then to one byte more.
    const PictureEdge pictures[] = {
        {"width", PngHeader(2048, 1), PngHeader(2049, 1)},
        {"height", PngHeader(1, 2048), PngHeader(1, 2049)},
        {"smallest side", PngHeader(1, 1), PngHeader(0, 1)},
        {"bytes", png + std::string(MAX_PICTURE_BYTES - png.size(), '\0'),
         png + std::string(MAX_PICTURE_BYTES + 1 - png.size(), '\0')},
    };
    for (const PictureEdge& edge : pictures) {
        SCOPED_TRACE(edge.what);
        auto saved = save(creative, edge.limit);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->status, 200) << saved->body;
        auto refused = save(creative, edge.beyond);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400);
    }
}

TEST(LiveConsole, TheFeedEditorChecksPicturesAndServesTheGamesFeed) {
    LiveFixture live;
    LiveFixture::Session session = live.SignIn();
    // Asked before anything is saved, so that the empty feed is seen; the same answer is expected
    // again after the deletion at the end.
    auto empty = live.Client().Get("/ads/house.json");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 204);  // no fill until there is a creative

    const Json creative = {{"id", "night"}, {"format", "rewarded"}, {"title", "Night"},
                           {"clickUrl", "https://sinkhole.invalid/night"}, {"seconds", 6},
                           {"colors", {{"background", "#1f2a56"}}}};
    auto save = [&](Json c, const std::string& picture) {
        return live.Client().Post("/console/api/feed", session.Headers(),
                                  Json{{"creative", c}, {"picture", EncodeBase64(picture)}}.dump(), "application/json");
    };
    // The reply must contain this text, which shows that the picture or creative was refused for
    // the intended reason and not for some other one.
    struct Case {
        const char* what;
        Json creative;
        std::string picture;
        const char* says;
    };
    Json badFormat = creative;
    badFormat["format"] = "popup";
    Json badColor = creative;
    // Adds a second colour beside the valid background, so the message has to name the one that is
    // wrong.
    badColor["colors"]["title"] = "red";
    Json badClick = creative;
    badClick["clickUrl"] = "javascript:alert(1)";
    // The oversized picture is a real one with 2 MiB of zeros added, so it is over the limit
    // whatever the shipped file's size.
    const Case cases[] = {
        {"a GIF", creative, "GIF89a" + std::string(40, '\0'), "neither PNG nor JPEG"},
        {"a picture too wide", creative, PngHeader(4096, 100), "2048 pixels"},
        {"a picture over 2 MiB", creative, ShippedPicture() + std::string(2u << 20, '\0'), "2 MiB"},
        {"an unknown kind", badFormat, ShippedPicture(), "format"},
        {"a colour that is not #rrggbb", badColor, ShippedPicture(), "colors.title"},
        {"a click address that is not http", badClick, ShippedPicture(), "clickUrl"},
    };
    for (const Case& c : cases) {
        auto res = save(c.creative, c.picture);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, 400) << c.what;
        EXPECT_NE(res->body.find(c.says), std::string::npos) << c.what << ": " << res->body;
    }

    auto ok = save(creative, ShippedPicture());
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->status, 200) << ok->body;
    auto feed = live.Client().Get("/ads/house.json");
    ASSERT_TRUE(feed);
    ASSERT_EQ(feed->status, 200);
    Json served = Json::parse(feed->body);
    ASSERT_EQ(served["creatives"].size(), 1u);
    // The path is relative to the feed's own address, which is why the picture is fetched from
    // /ads/pictures/ below. The file is named after the creative's id.
    EXPECT_EQ(served["creatives"][0]["picture"], "pictures/night.png");
    auto picture = live.Client().Get("/ads/pictures/night.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(picture->body, ShippedPicture());

    auto removed = live.Client().Post("/console/api/feed/delete", session.Headers(), Json{{"id", "night"}}.dump(),
                                      "application/json");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->status, 200);
    // Removing the last creative brings back 204, not a feed with an empty list.
    EXPECT_EQ(live.Client().Get("/ads/house.json")->status, 204);
}

TEST(LiveConsole, TheFunnelCountsPlayersByAdvertisingIdentifier) {
    LiveFixture live;
    // Two players clear level 1; one of them clears level 2 as well. Reports carry the next level's number.
    for (const char* target : {"/stats/progress?game_id=g&gaid=p1&score=2", "/stats/progress?game_id=g&gaid=p2&score=2",
                               "/stats/progress?game_id=g&gaid=p1&score=3", "/stats/progress?game_id=g&gaid=p1&score=3"})
        ASSERT_EQ(live.Client().Get(target)->status, 200);
    live.Client().Post("/v1/logs", LogsBody({{"e1", "level_complete", 1}, {"e2", "level_complete", 1}, {"e3", "rate_dialog_show"}}),
                       "application/json");
    live.Client().Post("/ads/impression",
                       R"({"event":"impression","creative":"c","adUnit":"rewarded_main","format":"rewarded","placement":"p"})",
                       "application/json");
    LiveFixture::Session session = live.SignIn();
    auto res = live.Client().Get("/console/api/summary", {{"Cookie", session.cookie}});
    ASSERT_TRUE(res);
    Json summary = Json::parse(res->body);
    EXPECT_EQ(summary["playersSevenDays"], 2);
    EXPECT_EQ(summary["days"].back()["players"], 2);
    ASSERT_GE(summary["funnel"].size(), 3u);
    // Scores of 2 from both players mean that both cleared level 1. The two completion events are
    // counted separately, and the median is null rather than zero.
    EXPECT_EQ(summary["funnel"][0], (Json{{"level", 1}, {"reached", 2}, {"cleared", 2}, {"completeEvents", 2},
                                          {"medianClearSeconds", nullptr}}));
    // Both players reached level 2, but only p1 reported 3, so one cleared it and one reached
    // level 3. The repeated report from p1 does not count twice.
    EXPECT_EQ(summary["funnel"][1]["reached"], 2);
    EXPECT_EQ(summary["funnel"][1]["cleared"], 1);
    EXPECT_EQ(summary["funnel"][2]["reached"], 1);
    EXPECT_EQ(summary["rateUs"]["rate_dialog_show"], 1);
    EXPECT_EQ(summary["ads"]["rewarded"]["shown"], 1);
    EXPECT_EQ(summary["revives"], 1);
}

TEST(LiveConsole, TheRemoteKeysAreTheOnesTheGamesContentNames) {
    // Every remote key named in the game's ads settings and remote defaults is one the editor offers.
    std::set<std::string> named;
    // A std::function, because the lambda has to call itself by name; it captures itself by
    // reference and is used only while this test runs.
    std::function<void(const Json&)> walk = [&](const Json& j) {
        if (j.is_object()) {
            for (const auto& [field, value] : j.items()) {
                // The type is checked before the text is read, since reading a non-string as text
                // would throw. Empty names are passed over, and the walk goes into the value
                // whether or not the field matched.
                if ((field == "keyRemote" || field == "remoteKeyCustom" || field == "remoteKeyFirstCustom" ||
                     field == "key") && value.is_string() && !value.get<std::string>().empty())
                    named.insert(value.get<std::string>());
                walk(value);
            }
        } else if (j.is_array()) {
            for (const Json& item : j) walk(item);
        }
    };
    for (const char* file : {"/ads.json", "/remote_config.json"}) {
        std::ifstream in(std::string(SINKHOLE_SHIPPED_CONTENT_DIR) + file);
        // A missing or malformed file makes the parser throw, which fails the test instead of
        // leaving its keys out unnoticed.
        walk(Json::parse(in));
    }
    // Without this check, content with no matching fields would let the loop below pass without
    // testing anything.
    ASSERT_FALSE(named.empty());
    // Checks one direction only: a key the editor offers but the content never names is not
    // reported.
    for (const std::string& key : named) EXPECT_NE(FindRemoteKey(key), nullptr) << key;
}

}  // namespace
