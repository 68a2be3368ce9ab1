#include "ads/AdNetworksManager.h"

#include "platform/engine/Debug.h"

void AdNetworksManager::ShowInterstitial() {
    Debug::Log("### [ADS]: ShowInterstitial (no ads layer yet)");
}

void AdNetworksManager::ShowRewardedVideo(std::function<void(bool)> onRewardVideoWatched,
                                          std::string_view identifier, bool /*isForced*/,
                                          std::string_view /*placement*/,
                                          std::function<void()> /*onShowingError*/) {
    Debug::Log("### [ADS]: ShowRewardedVideo '" + std::string(identifier) +
               "' (no ads layer yet: no reward)");
    if (onRewardVideoWatched) onRewardVideoWatched(false);
}

bool AdNetworksManager::IsRewardedVideoReady(std::string_view /*identifier*/) {
    return false;
}
