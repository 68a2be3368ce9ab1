#include "ads/AdsLoadingScreenTimings.h"

#include <cmath>

#include "services/FirebaseRemoteConfigController.h"

float AdsLoadingScreenRemoteTiming::timing() const {
    if (!_isRemote) return _timing;
    const std::string& key = _keyRemote.empty() ? RemoteKeyDefault : _keyRemote;
    if (key.empty()) return _timing;
    FirebaseRemoteConfigController* remote = FirebaseRemoteConfigController::instance();
    return remote != nullptr ? remote->GetValue<float>(key, _timing) : _timing;
}

int AdsLoadingScreenTimings::startingCount() const {
    // nearbyint follows the rounding mode, which is to-nearest-even unless someone changed it.
    return static_cast<int>(std::nearbyint(_startingCount.timing()));
}
