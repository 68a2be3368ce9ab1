// The endpoints the game calls, as the game (and an OpenTelemetry Collector) calls them.
#include <gtest/gtest.h>
#include <zlib.h>

#include "live/OtlpLogs.h"
#include "LiveFixture.h"

namespace {

// Compresses in one pass. Adding 16 to the 15 window bits makes zlib write a gzip header and
// trailer instead of its own wrapper, which is what Content-Encoding: gzip calls for.
std::string Gzip(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // deflateBound needs the stream already set up by deflateInit2. It gives the worst-case size,
    // so the single deflate call with Z_FINISH below has room to end the stream; the surplus is
    // cut off afterwards by total_out.
    std::string out(deflateBound(&z, data.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Each call makes a client of its own, so no connection is carried from one post to the next. The
// result is false when no HTTP answer came at all, which is why tests check it before they read
// the status.
httplib::Result PostLogs(LiveFixture& live, const std::string& body, bool gzip = false) {
    httplib::Headers headers;
    if (gzip) headers.emplace("Content-Encoding", "gzip");
    return live.Client().Post("/v1/logs", headers, gzip ? Gzip(body) : body, "application/json");
}

TEST(LiveIngest, EachEventIsStoredOnceByItsUidAndAReplayChangesNothing) {
    LiveFixture live;
    // The body is built once and sent twice, so the replay is the same to the byte, times
    // included.
    const std::string body = LogsBody({{"0b7c9d2e-0000-4000-8000-000000000001"}, {"0b7c9d2e-0000-4000-8000-000000000002"}});
    auto first = PostLogs(live, body);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(live.Count("events"), 2);

    // The game sends a batch again when it did not hear the answer: a success, and nothing new.
    auto again = PostLogs(live, body);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    EXPECT_NE(again->body.find("2 log records were already stored"), std::string::npos) << again->body;
    EXPECT_EQ(live.Count("events"), 2);

    // A batch with one new record among old ones keeps just the new one.
    PostLogs(live, LogsBody({{"0b7c9d2e-0000-4000-8000-000000000002"}, {"0b7c9d2e-0000-4000-8000-000000000003"}}));
    // LogsBody stamps the current time on each call, so the repeated record can differ from its
    // stored copy in time; the uid alone makes it a duplicate. 2 stored + 1 new = 3.
    EXPECT_EQ(live.Count("events"), 3);
}

TEST(LiveIngest, RecordsWithoutAUidCountOnceForAnExactCopy) {
    LiveFixture live;
    // An empty uid makes LogsBody leave out log.record.uid. Reuse this string for both posts: a
    // second LogsBody call could carry another millisecond and would no longer be an exact copy.
    const std::string body = LogsBody({{"", "rate_dialog_show"}});
    PostLogs(live, body);
    PostLogs(live, body);
    EXPECT_EQ(live.Count("events"), 1);
}

TEST(LiveIngest, TakesGzipBodiesAsCollectorsSendThem) {
    LiveFixture live;
    auto res = PostLogs(live, LogsBody({{"c0ffee00-0000-4000-8000-000000000001"}}), true);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(live.Count("events"), 1);
}

// One good record goes in first, so the count at the end shows both that no refused body added a
// row and that none removed the row already there.
TEST(LiveIngest, BadBodiesGetAClearRefusalAndChangeNothing) {
    LiveFixture live;
    PostLogs(live, LogsBody({{"aaaaaaaa-0000-4000-8000-000000000001"}}));
    const std::string good = LogsBody({{"aaaaaaaa-0000-4000-8000-000000000002"}});
    struct Case {
        const char* what;
        std::string body;
        int status;
        const char* says;
    };
    // The valid record stands before the bad one, so the final count also proves that a batch is
    // refused whole, not stored up to the fault.
    std::string badUid = LogsBody({{"aaaaaaaa-0000-4000-8000-000000000003"}, {"not a uuid; DROP TABLE events"}});
    std::string badTime = good;
    // The text searched for is 16 characters long, so the offset lands on the first digit of the
    // time. It relies on dump() writing no space after the colon.
    badTime.replace(badTime.find("\"timeUnixNano\":\"") + 16, 1, "x");
    const Case cases[] = {
        {"not JSON", "{\"resourceLogs\": [", 400, "not JSON"},
        {"no resourceLogs", "{\"logs\": []}", 400, "no resourceLogs"},
        {"records not a list", R"({"resourceLogs":[{"scopeLogs":[{"logRecords":{}}]}]})", 400, "logRecords is not a list"},
        {"a record without a name", R"({"resourceLogs":[{"scopeLogs":[{"logRecords":[{"attributes":[]}]}]}]})", 400,
         "no name"},
        {"one bad uid among good records", badUid, 400, "log.record.uid"},
        {"a time that is not a number", badTime, 400, "timeUnixNano"},
        {"nested too deeply", std::string(100, '[') + std::string(100, ']'), 400, "deeply"},
    };
    for (const Case& c : cases) {
        auto res = PostLogs(live, c.body);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
        EXPECT_NE(res->body.find(c.says), std::string::npos) << c.what << ": " << res->body;
    }
    // The refusal here is about the content type, so it is 415 and not the 400 that malformed JSON
    // gets.
    auto protobuf = live.Client().Post("/v1/logs", "\x0a\x02", "application/x-protobuf");
    ASSERT_TRUE(protobuf);
    EXPECT_EQ(protobuf->status, 415);
    EXPECT_EQ(live.Count("events"), 1);
}

TEST(LiveIngest, OversizedBodiesAreRefusedBeforeTheyAreRead) {
    LiveFixture live;
    // 40 MiB of zeros make a gzip body of 40 KiB: the cap is on what it inflates to.
    std::string bomb = Gzip(std::string(40u << 20, ' '));
    // Guards the premise of the test: what is sent stays small, so the 413 must come from the
    // inflated size, 40 << 20 = 41,943,040 bytes.
    ASSERT_LT(bomb.size(), 200'000u);
    auto inflated = live.Client().Post("/v1/logs", {{"Content-Encoding", "gzip"}}, bomb, "application/json");
    ASSERT_TRUE(inflated);
    EXPECT_EQ(inflated->status, 413);
    // One byte over the limit. Spaces alone are not JSON either, so 413 instead of 400 shows that
    // size is judged before content.
    auto report = live.Client().Post("/ads/impression", std::string(LiveServer::MAX_REPORT_BODY + 1, ' '),
                                     "application/json");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->status, 413);
    EXPECT_EQ(live.Count("events"), 0);
    EXPECT_EQ(live.Count("ad_reports"), 0);
}

TEST(LiveIngest, ProgressReportsKeepTheirPlayerAndRefuseOtherForms) {
    LiveFixture live;
    auto ok = live.Client().Get("/stats/progress?game_id=com.sinkhole.game&gaid=3f2a-11&score=4&is_new_record=True");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    // In order: no gaid, no game_id, a score that is not a number, a score given twice, and a
    // game_id with an encoded line break.
    const char* refused[] = {"/stats/progress?game_id=com.sinkhole.game&score=4",
                             "/stats/progress?gaid=3f2a-11&score=4",
                             "/stats/progress?game_id=a&gaid=b&score=four",
                             "/stats/progress?game_id=a&gaid=b&score=1&score=2",
                             "/stats/progress?game_id=a%0Ab&gaid=b"};
    for (const char* target : refused) {
        auto res = live.Client().Get(target);
        ASSERT_TRUE(res) << target;
        EXPECT_EQ(res->status, 400) << target;
    }
    EXPECT_EQ(live.Count("progress"), 1);
}

TEST(LiveIngest, AdReportsTakeOnlyTheGamesForm) {
    LiveFixture live;
    const std::string impression =
        R"({"event":"impression","creative":"level-4","adUnit":"inter_main","format":"interstitial","placement":"p"})";
    auto ok = live.Client().Post("/ads/impression", impression, "application/json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 204);
    // In order: an event other than impression, an unknown format, missing creative and placement,
    // and a list where an object is expected.
    const std::string wrong[] = {
        R"({"event":"click","creative":"level-4","adUnit":"inter_main","format":"interstitial","placement":"p"})",
        R"({"event":"impression","creative":"level-4","adUnit":"inter_main","format":"popup","placement":"p"})",
        R"({"event":"impression","adUnit":"inter_main","format":"banner"})",
        R"(["impression"])",
    };
    for (const std::string& body : wrong) {
        auto res = live.Client().Post("/ads/impression", body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << body;
    }
    EXPECT_EQ(live.Count("ad_reports"), 1);
}

TEST(LiveIngest, OneAddressOverItsRateIsAskedToWait) {
    LiveServerOptions options;
    options.requestsPerSecond = 2;  // a burst of 4
    LiveFixture live(options);
    int refused = 0;
    for (int i = 0; i < 8; ++i) {
        auto res = live.Client().Get("/remote-config");
        ASSERT_TRUE(res);
        if (res->status == 429) {
            ++refused;
            EXPECT_EQ(res->get_header_value("Retry-After"), "1");
        }
    }
    // Of 8 requests the burst lets 4 through, leaving 4 to refuse. Asking for 3 allows for one
    // more being admitted while the loop runs, since at 2 per second one is regained every half
    // second.
    EXPECT_GE(refused, 3);
}

TEST(LiveIngest, ADatabaseThatIsDownGives503SoSendersKeepTheirEvents) {
    // Declared before the fixture so that it is destroyed after it: the SQLite file must outlast
    // the server that uses it.
    TempDir dir;
    auto database = std::make_shared<SwitchableDatabase>(FreshTestDatabase(dir));
    LiveFixture live({}, database);
    // Set only once the fixture stands, because its constructor prepares the store and saves the
    // token hash through this same database.
    database->down = true;
    auto logs = PostLogs(live, LogsBody({{"dddddddd-0000-4000-8000-000000000001"}}));
    auto stats = live.Client().Get("/stats/progress?game_id=a&gaid=b&score=2");
    for (const httplib::Result* res : {&logs, &stats}) {
        ASSERT_TRUE(*res);
        EXPECT_EQ((*res)->status, 503);
        EXPECT_EQ((*res)->get_header_value("Retry-After"), "5");
    }
    // Must come before Count, which runs its query through the same switch and would throw.
    database->down = false;
    EXPECT_EQ(live.Count("events"), 0);
    // The same uid as in the failed post. Had that attempt left a trace, this one would be taken
    // for a duplicate.
    auto back = PostLogs(live, LogsBody({{"dddddddd-0000-4000-8000-000000000001"}}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->status, 200);
    EXPECT_EQ(live.Count("events"), 1);
}

TEST(LiveIngest, ReadsTheGamesOwnRecordForm) {
    // The form the game's outbox uploads: the name in the body and in event.name, 64-bit times as text.
    const std::string body = R"({"resourceLogs":[{"resource":{"attributes":[
        {"key":"service.name","value":{"stringValue":"sinkhole"}},
        {"key":"app.identifier","value":{"stringValue":"com.sinkhole.game"}}]},
      "scopeLogs":[{"scope":{"name":"sinkhole.analytics"},"logRecords":[
        {"timeUnixNano":"1767441600000000000","observedTimeUnixNano":"1767441600000000000","severityNumber":9,
         "severityText":"INFO","body":{"stringValue":"level_complete"},"attributes":[
          {"key":"event.name","value":{"stringValue":"level_complete"}},
          {"key":"item_id","value":{"intValue":"0"}},
          {"key":"level_number","value":{"stringValue":"7"}},
          {"key":"log.record.uid","value":{"stringValue":"5d6f3a70-9c1b-4b8e-a1d2-0f3e4c5b6a79"}}]}]}]}]})";
    // Calls the parser directly; no server or database takes part.
    ParsedLogs parsed = ParseOtlpLogs(body, 0);
    ASSERT_EQ(parsed.error, "");
    // An assertion, not an expectation, because front() below needs a non-empty list.
    ASSERT_EQ(parsed.events.size(), 1u);
    const LiveEvent& e = parsed.events.front();
    EXPECT_EQ(e.uid, "5d6f3a70-9c1b-4b8e-a1d2-0f3e4c5b6a79");
    EXPECT_EQ(e.name, "level_complete");
    EXPECT_EQ(e.app, "com.sinkhole.game");
    EXPECT_EQ(e.level, 7);
    // Nanoseconds become milliseconds: 1767441600000000000 / 1,000,000 = 1767441600000.
    EXPECT_EQ(e.timeMs, 1767441600000);
}

}  // namespace

namespace {

TEST(LiveIngest, APostgresConnectionEndedUnderTheServerIsMadeAgain) {
    LiveFixture live;
    if (live.Db().GetKind() != Database::Kind::Postgres) GTEST_SKIP() << "PostgreSQL only (tools/live-pg-tests.sh)";
    // Puts the server's connection to use before it is cut, and stores the first of the 19 events
    // counted at the end.
    ASSERT_EQ(PostLogs(live, LogsBody({{"eeeeeeee-0000-4000-8000-000000000001"}}))->status, 200);
    // As a restart of the database or an administrator would: every other connection of this server ends.
    std::int64_t ended = 0;
    live.Db().InTransaction([&](Connection& c) {
        // FreshTestDatabase gives each test's connections its schema name as application_name, so
        // this spares those of other tests. The connection running the query is left out, or it
        // would end itself. One row comes back per connection matched.
        ended = static_cast<std::int64_t>(
            c.Query("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                    "AND application_name = current_setting('application_name')")
                .size());
    });
    // Without at least one ended connection, the posts below would prove nothing about
    // reconnecting.
    ASSERT_GT(ended, 0);
    for (int i = 2; i < 20; ++i) {
        // 10 + i runs from 12 to 29, always two digits, which keeps the last uid group at 12
        // characters and clear of the first event's uid.
        auto res = PostLogs(live, LogsBody({{"eeeeeeee-0000-4000-8000-0000000000" + std::to_string(10 + i)}}));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << "request " << i;
    }
    // 1 event before the cut and 18 after it (i from 2 to 19): none lost, and none stored twice.
    EXPECT_EQ(live.Count("events"), 19);
}

}  // namespace
