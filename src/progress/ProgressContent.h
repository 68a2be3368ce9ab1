#pragma once
// What content/progress.json authors: the clear times that earn two and three stars on each level, and the
// hole skins with the stars that unlock them. Plain data, read and checked by the app with the rest of the
// content.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

// A clear at or under `threeStars` seconds earns three stars, at or under `twoStars` two, any other one.
struct StarTimes {
    float threeStars = 0;
    float twoStars = 0;
};

enum class SkinPattern { Solid = 0, Stripes = 1, Dashes = 2, Halves = 3 };
std::string_view ToString(SkinPattern pattern);

struct HoleSkin {
    std::string id;    // what the store keeps
    std::string name;  // shown on the skins panel
    int starsNeeded = 0;
    Color main = Color::White();
    Color accent = Color::White();
    SkinPattern pattern = SkinPattern::Solid;
};

struct ProgressContent {
    static constexpr std::string_view FILE_NAME = "progress.json";

    std::map<int, StarTimes> starTimes;  // by level number; a level without any earns one star a clear
    // The first skin is the default: free, and drawn as the game's own rim (no skin over it).
    std::vector<HoleSkin> skins;

    const StarTimes* TimesFor(int level) const;
    const HoleSkin* Skin(std::string_view id) const;
};

// 1 to 3 stars for a clear of `seconds`.
int StarsFor(float seconds, const StarTimes* times);

// The thresholds a level gets from the bot's clear: three stars a little slower than the bot, two at twice
// its time, in whole seconds.
StarTimes StarTimesFromBot(double botSeconds);
