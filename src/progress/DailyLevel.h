#pragma once
// The daily level: one level a calendar day (UTC), the same for every player, made by a generator seeded
// by the date. It lays its playgrounds out on the shipped levels' patterns (rows, rings, spirals, flower
// clusters, zigzags, a checkerboard, letters; scattered obstacles and walls with a gate) and at a
// difficulty that goes round the shipped levels' curve from day to day.
#include <cstdint>
#include <map>
#include <string>

#include "core/LevelData.h"

struct CalendarDay {
    int year = 1970;
    int month = 1;  // 1 .. 12
    int day = 1;    // 1 .. 31

    // Days since 1970-01-01.
    std::int64_t Number() const;
    static CalendarDay FromNumber(std::int64_t days);
    static CalendarDay FromUnixSeconds(std::int64_t seconds);
    CalendarDay Next() const { return FromNumber(Number() + 1); }
    CalendarDay Previous() const { return FromNumber(Number() - 1); }
    std::string Text() const;  // YYYY-MM-DD
};

// What the generator needs to know of the game: the hole's pull radius (how far an obstacle must keep
// from an item) and how many items of each shape its pools hold.
struct DailyRules {
    float pull = 0.55f;
    std::map<Level::Item, int> pools;
    int pathSpheres = 6;
};

// The difficulty of a day, as a shipped level's number: 6 to 29.
int DailyDifficulty(const CalendarDay& day);

Level GenerateDailyLevel(const CalendarDay& day, const DailyRules& rules);
