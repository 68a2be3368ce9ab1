#include "ads/AdsLoadingScreenTimings.h"

#include <algorithm>
#include <cmath>

#include "services/FirebaseRemoteConfigController.h"

float AdsLoadingScreenRemoteTiming::timing() const {
    if (!_isRemote) return _timing;
    const std::string& key = _keyRemote.empty() ? RemoteKeyDefault : _keyRemote;
    if (key.empty()) return _timing;
    FirebaseRemoteConfigController* remote = FirebaseRemoteConfigController::instance();
    return remote != nullptr ? remote->GetValue<float>(key, _timing) : _timing;
}

// A remote value is not checked as the authored one is; both are held to the authored range, so a remote
// value can neither keep the ad break up for ever nor reach a float-to-int conversion out of range.
float AdsLoadingScreenTimings::timeToShow() const {
    return std::clamp(_timeToShow.timing(), 0.0f, MAX_TIME_TO_SHOW);
}

int AdsLoadingScreenTimings::startingCount() const {
    // nearbyint follows the rounding mode, which is to-nearest-even unless someone changed it.
    const float count =
        std::clamp(std::nearbyint(_startingCount.timing()), 0.0f, static_cast<float>(MAX_STARTING_COUNT));
    return static_cast<int>(count);
}
