/*
 * Runs callbacks after a delay or once the network is reachable, and supplies the time values that
 * pace ad loading. Each wait is a coroutine started on the ads manager, so a request made while no
 * manager exists is dropped and its callback never runs. The helper keeps no state between calls.
 */
#include "ads/AdNetworksHelper.h"

#include <chrono>

#include "platform/device/Device.h"
#include "platform/engine/Clock.h"

#include "ads/AdNetworksManager.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/sdk/ads/AdsSdk.h"

namespace {

constexpr float NETWORK_RETRY_SECONDS = 5.0f;
constexpr float FIRST_LOAD_DELAY = 1.0f;
constexpr float LATER_LOAD_DELAY = 0.01f;

void StartOnManager(Routine routine) {
    if (AdNetworksManager* manager = AdNetworksManager::instance()) manager->StartRoutine(std::move(routine));
}

}  // namespace

bool AdNetworksHelper::isInternetConnectionAvailable() const {
    return Device::InternetReachability() != NetworkReachability::NotReachable;
}

void AdNetworksHelper::WaitInternetConnection(std::function<void()> a) {
    StartOnManager(_WaitInternetConnection(std::move(a)));
}

Routine AdNetworksHelper::_WaitInternetConnection(std::function<void()> a) {
    // A static routine has no object to ask; any helper will do, since the check uses no fields.
    // The test precedes the first wait, so a reachable network costs no delay.
    const AdNetworksHelper helper;
    while (!helper.isInternetConnectionAvailable()) co_await WaitSeconds{NETWORK_RETRY_SECONDS};
    if (a) a();
}

void AdNetworksHelper::ActionDelayed(std::function<void()> a, float delay) {
    StartOnManager(ActionDelayedCo(std::move(a), delay));
}

Routine AdNetworksHelper::ActionDelayedCo(std::function<void()> a, float delay) {
    co_await WaitRealSeconds{delay};
    if (a) a();
}

void AdNetworksHelper::ActionDelayedMaxDepends(std::function<void()> a) {
    const AdNetworksManager* manager = AdNetworksManager::instance();
    // With initialisation at 12.0 s, a call at 12.4 s waits 1 s and a call at 13.0 s waits 0.01 s.
    const float sinceInit = manager != nullptr ? manager->secondsAfterInit() : Time::GameTime();
    ActionDelayed(std::move(a), sinceInit < 1.0f ? FIRST_LOAD_DELAY : LATER_LOAD_DELAY);
}

std::int32_t AdNetworksHelper::CurrentTime() {
    using namespace std::chrono;
    constexpr sys_days EPOCH_2017 = year{2017} / January / 1;
    const auto elapsed = duration_cast<seconds>(WallClock::Now() - EPOCH_2017);
    // Part seconds are cut off. 32 bits hold about 68 years, so the count fits until 2085.
    return static_cast<std::int32_t>(elapsed.count());
}

void AdNetworksHelper::FindAndProtectMaxSdkCallbacks(AdNetworksManager& manager) {
    if (GameObject* receiver = GameObject::Find(AdsSdk::CALLBACKS_OBJECT_NAME))
        receiver->transform().SetParent(&manager.transform());
}
