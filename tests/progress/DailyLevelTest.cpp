// The daily level's calendar and generator: one level a day, the same for everyone on that day.
#include <gtest/gtest.h>

#include <set>

#include "progress/DailyLevel.h"

namespace {

TEST(CalendarDayTest, CountsDaysAcrossMonthsYearsAndLeapDays) {
    struct Case {
        CalendarDay day;
        std::int64_t number;
    };
    const Case cases[] = {
        {{1970, 1, 1}, 0},      {{1969, 12, 31}, -1},  {{2000, 2, 29}, 11016}, {{2000, 3, 1}, 11017},
        {{2024, 2, 29}, 19782}, {{2027, 1, 3}, 20821}, {{2100, 3, 1}, 47541},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.day.Number(), c.number) << c.day.Text();
        const CalendarDay back = CalendarDay::FromNumber(c.number);
        EXPECT_EQ(back.Text(), c.day.Text());
    }
    EXPECT_EQ(CalendarDay({2027, 2, 28}).Next().Text(), "2027-03-01");
    EXPECT_EQ(CalendarDay({2028, 2, 28}).Next().Text(), "2028-02-29");
    EXPECT_EQ(CalendarDay({2027, 1, 1}).Previous().Text(), "2026-12-31");
    // The UTC day: a second before midnight is still the day before.
    EXPECT_EQ(CalendarDay::FromUnixSeconds(20821LL * 86400 - 1).Text(), "2027-01-02");
    EXPECT_EQ(CalendarDay::FromUnixSeconds(20821LL * 86400).Text(), "2027-01-03");
    EXPECT_EQ(CalendarDay::FromUnixSeconds(-1).Text(), "1969-12-31");
}

DailyRules Rules() {
    DailyRules rules;
    rules.pools = {{Level::Item::Cube, 80},
                   {Level::Item::Sphere, 80},
                   {Level::Item::Cylinder, 80},
                   {Level::Item::Piramide, 80}};
    return rules;
}

TEST(DailyLevelTest, TheSameDayGivesTheSameLevelAndOtherDaysOthers) {
    const CalendarDay day{2027, 1, 3};
    const Level a = GenerateDailyLevel(day, Rules());
    const Level b = GenerateDailyLevel(day, Rules());
    ASSERT_EQ(a.items.size(), b.items.size());
    for (size_t i = 0; i < a.items.size(); ++i) {
        EXPECT_EQ(a.items[i].position, b.items[i].position);
        EXPECT_EQ(a.items[i].item, b.items[i].item);
    }
    EXPECT_EQ(a.editorName, "Daily 2027-01-03");
    const Level next = GenerateDailyLevel(day.Next(), Rules());
    EXPECT_NE(next.items.front().position, a.items.front().position);
}

TEST(DailyLevelTest, GoesRoundTheDifficultyCurveAndKeepsThePools) {
    std::set<int> seen;
    DailyRules small = Rules();
    small.pools[Level::Item::Cylinder] = 10;  // obstacles are cubes and pyramids, never cylinders
    for (CalendarDay day{2027, 1, 1}; day.Number() < CalendarDay{2027, 1, 25}.Number(); day = day.Next()) {
        const int n = DailyDifficulty(day);
        EXPECT_GE(n, 6);
        EXPECT_LE(n, 29);
        seen.insert(n);
        const Level level = GenerateDailyLevel(day, small);
        int cylinders = 0;
        for (const Level::ItemSave& item : level.items) cylinders += item.item == Level::Item::Cylinder;
        EXPECT_LE(cylinders, 10) << day.Text();
    }
    EXPECT_EQ(seen.size(), 24u);  // every difficulty once in 24 days
}

}  // namespace
