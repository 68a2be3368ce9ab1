#pragma once
// What the files of the ad network share (AdsSdk.h names them): its records of units, pending actions and
// what is on screen, its log lines and its clock. Only those files include it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/sdk/ads/AdViews.h"
#include "platform/sdk/ads/AdsSdk.h"
#include "platform/sdk/ads/HouseFeed.h"

struct AdsSdk::Unit {
    AdUnitInfo info;
    int ticket = 0;  // a load answers only while the unit still holds its ticket
    std::shared_ptr<const HouseCreative> creative;  // the loaded ad
    double loadedAt = 0;                            // real time
    std::string placement;
    BannerPosition position = BannerPosition::BottomCenter;
    bool bannerCreated = false;
    bool bannerWanted = false;  // shown: on screen as soon as it has an ad
    std::shared_ptr<const HouseCreative> bannerShowing;
    BannerView bannerView;
    Ref<GameObject> bannerRoot;
};

struct AdsSdk::Pending {
    double due;
    std::function<void()> action;
};

struct AdsSdk::Shown {
    FullscreenAdOnScreen ad;
    FullscreenView view;
    Ref<GameObject> root;
    std::shared_ptr<const HouseCreative> creative;
    float watched = 0;        // seconds on screen while the app was not paused
    int countdownShown = -1;  // the whole seconds the countdown says
    std::string rewardIn;     // the countdown's word, "Reward in {0} s" in English
    std::string countdownLine;
};

struct AdsSdk::Debugger {
    DebuggerView view;
    Ref<GameObject> root;
    size_t digest = 0;  // of the units the list shows
};

namespace AdsSdkParts {

inline constexpr std::string_view PREFIX = "House ads: ";

inline void Log(std::string_view message) {
    Debug::Log(std::string(PREFIX) + std::string(message));
}
inline void LogWarning(std::string_view message) {
    Debug::LogWarning(std::string(PREFIX) + std::string(message));
}

inline double Now() {
    return Engine::Current().Clock().realTime;
}

}  // namespace AdsSdkParts
