// The game against a sinkhole-live server on loopback, pointed at it by the one live.address setting, as a
// publisher would run them.
#include <gtest/gtest.h>

#include "../LiveFixture.h"
#include "GameRun.h"
#include "live/FeedImport.h"

namespace {

using Json = nlohmann::json;

class LiveGameTest : public ::testing::Test {
protected:
    std::string GameArgs(LiveFixture& live, const std::string& more) {
        return LiveGameArgs(live.Base(), _gameData.path.string(), more);
    }
    std::vector<SqlRow> Rows(LiveFixture& live, const std::string& sql) {
        std::vector<SqlRow> rows;
        live.Db().InTransaction([&](Connection& c) { rows = c.Query(sql); });
        return rows;
    }
    std::string WaitingEvents() {
        return Game("--data-dir " + _gameData.path.string() + " events list").output;
    }

    TempDir _gameData;
};

TEST_F(LiveGameTest, TwoLevelsByAutoplayShowInTheFunnelAndARemoteChangeReachesTheNextRun) {
    LiveFixture live;
    ASSERT_GT(ImportFeed(live.store, SINKHOLE_SHIPPED_CONTENT_DIR "/ads/house.json"), 0);

    GameRun first = Game(GameArgs(live, "--levels 2"));
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("= Request responce: ok"), std::string::npos) << "the progress reports were taken";
    ASSERT_EQ(SendWaitingEvents(live.Base(), _gameData.path.string()).exitCode, 0);

    LiveFixture::Session session = live.SignIn();
    Json summary = Json::parse(live.Client().Get("/console/api/summary", {{"Cookie", session.cookie}})->body);
    ASSERT_GE(summary["funnel"].size(), 2u) << summary.dump();
    EXPECT_EQ(summary["funnel"][0]["level"], 1);
    EXPECT_EQ(summary["funnel"][0]["reached"], 1);
    EXPECT_EQ(summary["funnel"][0]["cleared"], 1);
    EXPECT_EQ(summary["funnel"][0]["completeEvents"], 1);
    EXPECT_EQ(summary["funnel"][1]["cleared"], 1);
    EXPECT_EQ(summary["funnel"][1]["completeEvents"], 1);
    EXPECT_EQ(summary["playersSevenDays"], 1);
    EXPECT_EQ(summary["ads"]["banner"]["shown"].get<int>() >= 1, true) << "the banner from the served feed";
    Json events = Json::parse(live.Client().Get("/console/api/events", {{"Cookie", session.cookie}})->body);
    std::set<std::string> names;
    for (const Json& e : events) names.insert(e["name"].get<std::string>());
    EXPECT_TRUE(names.contains("level_complete"));
    EXPECT_TRUE(names.contains("engine_session_start"));

    // Interstitials at once, with a placement of the publisher's: the next run fetches both.
    for (Json change : {Json{{"key", "first_inter_delay"}, {"value", 0}}, Json{{"key", "inter_delay"}, {"value", 0}},
                        Json{{"key", "max_placement"}, {"value", "from-console"}}})
        ASSERT_EQ(live.Client().Post("/console/api/remote", session.Headers(), change.dump(), "application/json")->status, 200);
    EXPECT_TRUE(Rows(live, "SELECT 1 FROM ad_reports WHERE format = 'interstitial'").empty());
    // The first level starts before the fetch is back; the second one's interstitial follows the new values.
    // In real time: the interstitial must have loaded over the wire by the second level's start, which a
    // headless run at full speed reaches a few milliseconds after the first.
    GameRun second = Game(GameArgs(live, "--levels 2 --realtime"));
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_FALSE(Rows(live, "SELECT 1 FROM ad_reports WHERE format = 'interstitial' AND placement = 'from-console'").empty())
        << second.output;
    EXPECT_EQ(live.Count("progress"), 4);
    EXPECT_GE(Rows(live, "SELECT 1 FROM events WHERE name = 'level_complete'").size(), 2u);
}

TEST_F(LiveGameTest, WhileTheDatabaseIsDownTheGameKeepsItsEventsAndSendsThemLater) {
    TempDir dir;
    auto database = std::make_shared<SwitchableDatabase>(FreshTestDatabase(dir));
    LiveFixture live({}, database);
    database->down = true;
    GameRun run = Game(GameArgs(live, "--levels 1"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("HTTP 503"), std::string::npos) << run.output;
    EXPECT_NE(WaitingEvents().find("level_complete"), std::string::npos);

    database->down = false;
    GameRun later = Game(GameArgs(live, "--realtime --frames 90"));
    ASSERT_EQ(later.exitCode, 0) << later.output;
    EXPECT_EQ(live.Count("events") >= 1, true);
    EXPECT_EQ(WaitingEvents().find("level_complete"), std::string::npos) << "the waiting events went out";
    EXPECT_FALSE(Rows(live, "SELECT 1 FROM events WHERE name = 'level_complete'").empty());
}

}  // namespace
