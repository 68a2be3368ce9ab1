// The progress values in the store: what a clear keeps, and what a damaged value turns into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/storage/Prefs.h"
#include "progress/ProgressRecords.h"
#include "support/EngineTest.h"
#include "support/InMemorySettings.h"

namespace {

ProgressContent Content() {
    ProgressContent content;
    content.starTimes[1] = {10, 20};
    content.skins = {{"classic", "Classic", 0, Color::White(), Color::White(), SkinPattern::Solid},
                     {"ocean", "Ocean", 3, Color::FromHex(0x2F80ED), Color::White(), SkinPattern::Stripes},
                     {"gold", "Gold", 6, Color::FromHex(0xFFC107), Color::White(), SkinPattern::Dashes}};
    return content;
}

class ProgressRecordsTest : public EngineTest {
protected:
    void Load() { records.Load(content, 5); }

    InMemorySettings settings;
    ProgressContent content = Content();
    ProgressRecords records;
};

TEST(StarsTest, CountByTheLevelsTimes) {
    const StarTimes times{10, 20};
    EXPECT_EQ(StarsFor(9.9f, &times), 3);
    EXPECT_EQ(StarsFor(10, &times), 3);
    EXPECT_EQ(StarsFor(15, &times), 2);
    EXPECT_EQ(StarsFor(20, &times), 2);
    EXPECT_EQ(StarsFor(20.1f, &times), 1);
    EXPECT_EQ(StarsFor(1, nullptr), 1);  // a level without times: a clear is one star
    const StarTimes fromBot = StarTimesFromBot(14.85);
    EXPECT_EQ(fromBot.threeStars, 18);
    EXPECT_EQ(fromBot.twoStars, 30);
}

TEST_F(ProgressRecordsTest, KeepsTheBestTimeAndTheMostStars) {
    Load();
    ProgressRecords::Clear first = records.RecordClear(1, 15);
    EXPECT_TRUE(first.newBest);
    EXPECT_FALSE(first.previousBest);
    EXPECT_EQ(first.stars, 2);
    ProgressRecords::Clear slower = records.RecordClear(1, 25);
    EXPECT_FALSE(slower.newBest);
    EXPECT_EQ(slower.previousBest, 15);
    EXPECT_EQ(slower.stars, 1);
    EXPECT_EQ(records.Stars(1), 2);  // a slower clear takes no star away
    ProgressRecords::Clear faster = records.RecordClear(1, 8);
    EXPECT_TRUE(faster.newBest);
    EXPECT_EQ(records.Stars(1), 3);

    // Read again from the store, as the next run does.
    ProgressRecords again;
    again.Load(content, 5);
    EXPECT_EQ(again.BestTime(1), 8);
    EXPECT_EQ(again.Stars(1), 3);
    EXPECT_EQ(again.TotalStars(), 3);
    EXPECT_EQ(Prefs::GetString("progress_best_time_1"), "8");
    EXPECT_FALSE(log.Contains("Progress:"));
}

TEST_F(ProgressRecordsTest, DamagedValuesFallBackToTheirDefaultsWithOneWarningEach) {
    struct Case {
        const char* key;
        const char* kind;  // as the store keeps it
        const char* value;
    };
    const std::vector<Case> cases = {
        {"progress_best_time_2", "text", "fast"},  {"progress_best_time_3", "text", "-4"},
        {"progress_best_time_4", "text", "nan"},   {"progress_best_time_5", "text", "1e30"},
        {"progress_stars_2", "text", "4"},         {"progress_stars_3", "int", "2"},
        {"progress_skin", "text", "no such skin"}, {"progress_ghost", "text", "maybe"},
        {"progress_return_level", "text", "77"},   {"progress_daily_date", "text", "2027-1-3"},
        {"progress_daily_streak", "text", "-1"},   {"progress_daily_last_played", "text", "2027-01-02"},
    };
    for (const Case& c : cases) {
        if (std::string(c.kind) == "int")
            Prefs::SetInt(c.key, std::stoi(c.value));
        else
            Prefs::SetString(c.key, c.value);
    }
    Load();
    for (const Case& c : cases) {
        if (std::string(c.key) == "progress_daily_last_played") continue;  // a good value, kept
        EXPECT_EQ(log.Count(std::string("the stored ") + c.key + " "), 1u) << c.key;
        EXPECT_FALSE(Prefs::HasKey(c.key)) << c.key;
    }
    EXPECT_FALSE(records.BestTime(2));
    EXPECT_EQ(records.Stars(3), 0);
    EXPECT_EQ(records.Skin(), "classic");
    EXPECT_TRUE(records.GhostOn());
    EXPECT_FALSE(records.ReturnLevel());
    EXPECT_EQ(records.DailyRecord().streak, 1);  // the played day stands, its streak damaged: one day

    // Replaced once: the next run reads defaults and warns no more.
    log.Clear();
    Load();
    EXPECT_FALSE(log.Contains("Progress:"));
}

TEST_F(ProgressRecordsTest, ASkinIsChosenOnlyOnceItsStarsAreCollected) {
    Load();
    records.ChooseSkin(content.skins[1]);
    EXPECT_EQ(records.Skin(), "classic");  // 0 stars of 3
    records.RecordClear(1, 5);
    records.ChooseSkin(content.skins[1]);
    EXPECT_EQ(records.Skin(), "ocean");
    // A stored skin the stars no longer reach (a store edited, or a skin's price raised) is the default.
    Prefs::SetString("progress_skin", "gold");
    Load();
    EXPECT_EQ(records.Skin(), "classic");
    EXPECT_EQ(log.Count("progress_skin"), 1u);
}

TEST_F(ProgressRecordsTest, AStreakCountsDaysInARow) {
    Load();
    EXPECT_EQ(records.PlayDaily("2027-01-01", "2026-12-31"), 1);
    EXPECT_EQ(records.PlayDaily("2027-01-01", "2026-12-31"), 1);  // once a day
    EXPECT_EQ(records.PlayDaily("2027-01-02", "2027-01-01"), 2);
    EXPECT_EQ(records.PlayDaily("2027-01-04", "2027-01-03"), 1);  // a day missed
    EXPECT_TRUE(records.RecordDailyClear("2027-01-04", 30));
    EXPECT_FALSE(records.RecordDailyClear("2027-01-04", 31));
    EXPECT_TRUE(records.RecordDailyClear("2027-01-05", 40));  // a new day's first clear is its best
    ProgressRecords again;
    again.Load(content, 5);
    EXPECT_EQ(again.DailyRecord().date, "2027-01-05");
    EXPECT_EQ(again.DailyRecord().bestTime, 40);
    EXPECT_EQ(again.DailyRecord().streak, 1);
}

}  // namespace
