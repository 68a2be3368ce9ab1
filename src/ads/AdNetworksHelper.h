#pragma once
// What the ad units and the pacing rules need of the world around them: network reachability, waiting for
// the network, actions delayed in real time, and remote values. One per ads manager; its routines run on
// the manager, so they live as long as the manager does.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Routine.h"
#include "services/FirebaseRemoteConfigController.h"

class AdNetworksManager;

class AdNetworksHelper {
public:
    bool isInternetConnectionAvailable() const;

    // Runs `a` once the network is reachable, testing every 5 s of game time.
    void WaitInternetConnection(std::function<void()> a);
    static Routine _WaitInternetConnection(std::function<void()> a);

    // Runs `a` after `delay` seconds of real time, whatever the time scale.
    void ActionDelayed(std::function<void()> a, float delay);
    static Routine ActionDelayedCo(std::function<void()> a, float delay);
    // 1 s while the manager became initialised less than 1 s of game time ago, else 0.01 s.
    void ActionDelayedMaxDepends(std::function<void()> a);

    // Whole seconds since 2017-01-01 00:00:00 UTC.
    static std::int32_t CurrentTime();

    // Keeps the mediation SDK's callback receiver alive as long as the manager by parenting it there.
    static void FindAndProtectMaxSdkCallbacks(AdNetworksManager& manager);

    // The remote value under `key`, or `defValue` until fetched values are active or for an unknown key.
    template <class T>
    T GetRemote(std::string_view key, T defValue) const {
        FirebaseRemoteConfigController* remote = FirebaseRemoteConfigController::instance();
        return remote != nullptr ? remote->GetValue<T>(key, defValue) : defValue;
    }
    bool IsRemoteUpdated() const {
        const FirebaseRemoteConfigController* remote = FirebaseRemoteConfigController::instance();
        return remote != nullptr && remote->isUpdated();
    }
};
