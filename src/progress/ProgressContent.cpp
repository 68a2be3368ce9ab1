#include "progress/ProgressContent.h"

#include <algorithm>
#include <cmath>

std::string_view ToString(SkinPattern pattern) {
    switch (pattern) {
        case SkinPattern::Solid:
            return "Solid";
        case SkinPattern::Stripes:
            return "Stripes";
        case SkinPattern::Dashes:
            return "Dashes";
        case SkinPattern::Halves:
            return "Halves";
    }
    return "Solid";
}

const StarTimes* ProgressContent::TimesFor(int level) const {
    auto it = starTimes.find(level);
    return it != starTimes.end() ? &it->second : nullptr;
}

const HoleSkin* ProgressContent::Skin(std::string_view id) const {
    for (const HoleSkin& skin : skins)
        if (skin.id == id) return &skin;
    return nullptr;
}

int StarsFor(float seconds, const StarTimes* times) {
    if (times == nullptr) return 1;
    if (seconds <= times->threeStars) return 3;
    if (seconds <= times->twoStars) return 2;
    return 1;
}

StarTimes StarTimesFromBot(double botSeconds) {
    // A person steers more directly than the bot, which plans around every obstacle, but hesitates more:
    // a fifth over its time is a very good run.
    const double bot = std::max(1.0, botSeconds);
    return {static_cast<float>(std::ceil(bot * 1.2)), static_cast<float>(std::ceil(bot * 2.0))};
}
