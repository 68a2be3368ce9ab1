#pragma once
// The ads layer's entry point. For now only the calls the game makes exist, each writing one log line;
// no ad is ever shown and no rewarded video is ever ready.
#include <functional>
#include <string>
#include <string_view>

#include "util/SingletonMono.h"

class AdNetworksManager : public SingletonMono<AdNetworksManager> {
public:
    void ShowInterstitial();
    // Calls onRewardVideoWatched once with true when the reward was earned; here always false.
    void ShowRewardedVideo(std::function<void(bool)> onRewardVideoWatched, std::string_view identifier,
                           bool isForced, std::string_view placement, std::function<void()> onShowingError);
    bool IsRewardedVideoReady(std::string_view identifier);
};
