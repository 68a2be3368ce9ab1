/*
 * Holds the state of one ad unit and moves it from loading to loaded, showing and closed.
 * SetLoadStatus counts, logs and announces each change, and the network's results arrive through
 * OnLoaded, OnLoadingFailed, OnShowFailed and _OnClosed, the last three of which ask for a new
 * load. Show either displays a loaded ad, starts a timed wait for a forced request, or reports
 * that nothing was shown. Initialize supplies the manager through which the unit reaches the
 * helper, the dispatcher and the default units, and Dispose takes it away.
 */
#include "ads/AdUnit.h"

#include "ads/AdNetworksManager.h"
#include "ads/AdsText.h"
#include "ads/LoadingScreenPopup.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"
#include "platform/storage/Prefs.h"

using ads_text::Number;

std::string_view ToString(AdUnitType type) {
    switch (type) {
        case AdUnitType::none:
            return "none";
        case AdUnitType::banner:
            return "banner";
        case AdUnitType::interstitial:
            return "interstitial";
        case AdUnitType::rewarded_video:
            return "rewarded_video";
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets the
    // compiler warn when a new enumerator is not handled.
    return "unknown";
}

std::string_view ToString(LoadStatus status) {
    switch (status) {
        case LoadStatus::none:
            return "none";
        case LoadStatus::loading:
            return "loading";
        case LoadStatus::loaded:
            return "loaded";
        case LoadStatus::showing:
            return "showing";
        case LoadStatus::failed:
            return "failed";
    }
    return "unknown";
}

AdNetworksManager* AdUnit::_caller() const {
    return c.caller.Get();
}

TandemMainThreadDispatcher* AdUnit::mainThreadDispatcher() const {
    AdNetworksManager* manager = _caller();
    return manager != nullptr ? manager->mainThreadDispatcher() : nullptr;
}

// Null before Initialize and after Dispose, so callers must check.
AdNetworksHelper* AdUnit::helper() const {
    AdNetworksManager* manager = _caller();
    return manager != nullptr ? &manager->helper() : nullptr;
}

std::string AdUnit::GetAdUnitPrefsIdentifier(std::string_view postfix) const {
    // Unit name "main", name "level" and postfix "show" give "c_main_level_show". Totals are
    // stored under this key, so changing its form loses the old ones, and units with equal names
    // share them.
    return "c_" + _unitName + "_" + _name + "_" + std::string(postfix);
}

std::int32_t AdUnit::counterShowTotal() const {
    return Prefs::GetInt(GetAdUnitPrefsIdentifier("show"), 0);
}

void AdUnit::SetCounterShowTotal(std::int32_t value) {
    Prefs::SetInt(GetAdUnitPrefsIdentifier("show"), value);
    Log("show++  " + std::to_string(_counterShow));
}

std::int32_t AdUnit::counterClickTotal() const {
    return Prefs::GetInt(GetAdUnitPrefsIdentifier("click"), 0);
}

void AdUnit::SetCounterClickTotal(std::int32_t value) {
    Prefs::SetInt(GetAdUnitPrefsIdentifier("click"), value);
    Log("click++  " + std::to_string(_counterClick));
}

void AdUnit::CountClick() {
    // Raised first because the setter logs this counter.
    ++_counterClick;
    SetCounterClickTotal(counterClickTotal() + 1);
}

void AdUnit::Log(std::string_view message) const {
    const std::string line = _unitName + " " + _name + ": " + std::string(message);
    // Before initialisation the manager's own log setting is skipped, though the static switch
    // still applies. An initialised unit without a manager logs nothing.
    if (!_isInitialized) {
        AdNetworksManager::Log("[NOT-INTIED] " + line);
        return;
    }
    const AdNetworksManager* manager = _caller();
    if (manager != nullptr && manager->isLog()) AdNetworksManager::Log(line);
}

LoadStatus AdUnit::loadStatus() const {
    // The debug flag only masks a loaded ad as loading; the stored status stays, so clearing the
    // flag makes the ad available again.
    if (_loadStatus == LoadStatus::loaded && isNotReadyDebug) return LoadStatus::loading;
    return _loadStatus;
}

void AdUnit::SetLoadStatus(LoadStatus v) {
    // Repeating a status neither counts a show nor calls listeners.
    if (v == _loadStatus) return;
    if (v == LoadStatus::showing) {
        ++_counterShow;
        SetCounterShowTotal(counterShowTotal() + 1);
        Log("Show++   " + std::to_string(_counterShow));
    }
    // Stored before the event, so listeners that ask the unit see the new status.
    _loadStatus = v;
    Log("Status changed: " + std::string(ToString(v)));
    onStatusChanged.Invoke(_loadStatus);
}

bool AdUnit::AdsDisabledForThisUnit() const {
    // Only interstitials obey the stored switch; banners and rewarded videos are never disabled by
    // it.
    if (_unitType != AdUnitType::interstitial) return false;
    const AdNetworksManager* manager = _caller();
    const std::string_view key = manager != nullptr
                                     ? std::string_view(manager->settings.adsEnabledPlayerPrefString)
                                     : std::string_view(AdNetworksManager::ADS_ENABLED_KEY);
    return Prefs::GetInt(key, 1) != 1;
}

bool AdUnit::isCanLoad() {
    // Reads the stored status, so an ad masked by the debug flag is treated as a load under way
    // and not requested again.
    if (_loadStatus == LoadStatus::loading || (_loadStatus == LoadStatus::loaded && isNotReadyDebug)) {
        Log("Already loading");
        return false;
    }
    if (_loadStatus == LoadStatus::loaded) {
        Log("Already loaded");
        return false;
    }
    if (AdsDisabledForThisUnit()) {
        Log("Not load! Ads disabled!");
        return false;
    }
    return true;
}

bool AdUnit::IsLoaded() const {
    // A unit without an identifier answers for the default unit of its type. The default must be
    // another unit with an identifier of its own, which stops the call from recursing endlessly.
    if (identifier.empty()) {
        const AdUnit* fallback = GetDefaultUnitSameType();
        return fallback != nullptr && fallback != this && !fallback->identifier.empty() &&
               fallback->IsLoaded();
    }
    return _isInitialized && !isNotReadyDebug && _loadStatus == LoadStatus::loaded;
}

// May return this very unit when it is itself the default, so callers must compare.
AdUnit* AdUnit::GetDefaultUnitSameType() const {
    AdNetworksManager* manager = _caller();
    if (manager == nullptr) return nullptr;
    switch (_unitType) {
        case AdUnitType::banner:
            return manager->GetBanner("");
        case AdUnitType::interstitial:
            return manager->GetInterstitial("");
        case AdUnitType::rewarded_video:
            return manager->GetRewardedVideo("");
        case AdUnitType::none:
            return nullptr;
    }
    return nullptr;
}

void AdUnit::Initialize(bool gdprConsent, AdNetworksManager* caller) {
    // Set even when initialisation is skipped below, because a unit without an identifier needs
    // the manager to find its default unit.
    c.caller = caller;
    if (identifier.empty()) {
        Log("No identifier on init. Skipping.");
        return;
    }
    GDPRConsent = gdprConsent;
    _isInitialized = true;
    Log("AdUnit Initialized");
    Load();
}

void AdUnit::Load() {
    if (isCanLoad()) SetLoadStatus(LoadStatus::loading);
}

void AdUnit::Show() {
    Show(false);
}

void AdUnit::Show(bool isForced) {
    // While a forced wait is pending, further requests are ignored, so only one wait runs at a
    // time.
    if (_isWaitForShowing) {
        Log("Show skip, cuz unit already waiting for showing!");
        return;
    }
    Log("Show " + std::string(ToString(loadStatus())) + "  " + Number(Time::GameTime()));
    if (AdsDisabledForThisUnit()) {
        Log("Ads is disabled!");
        return;
    }
    _isNeedToShow = true;
    _timeShowWait = Time::GameTime();

    // Taken before Load, so a load started here does not count as ready; the request goes on to
    // the forced wait or the not-showed handler.
    const LoadStatus s = loadStatus();
    if (s == LoadStatus::none) {
        Log("Trying to show but not loaded and non loading - Load.");
        Load();
    } else if (s == LoadStatus::loaded) {
        Log("Status OK - Showing");
        // The show is counted here, before the ad is displayed.
        SetLoadStatus(LoadStatus::showing);
        _ShowAds();
        return;
    }

    const AdNetworksHelper* h = helper();
    AdNetworksManager* manager = _caller();
    // Waiting makes sense only with a network and needs a manager to run the routine; otherwise
    // the request ends in the not-showed handler.
    if (isForced && h != nullptr && manager != nullptr && h->isInternetConnectionAvailable()) {
        Log("Forced showing!");
        const float t = _timeShowWait;
        // The wait outlives this call; a later request or a banner hide changes _timeShowWait and voids it.
        manager->StartRoutine(WaitInitAndLoad([this, t] {
            // Exact comparison of floats is right here, because t is an unchanged copy and differs
            // only if the time was set anew.
            if (_timeShowWait == t) {
                Debug::Log("SHOW  " + Number(t) + " == " + Number(_timeShowWait));
                Show();
            } else {
                Debug::Log("Not show! : " + Number(t) + " == " + Number(_timeShowWait));
            }
        }));
        return;
    }
    _AdsNotShowedHandler();
}

Routine AdUnit::WaitInitAndLoad(std::function<void()> a) {
    if (identifier.empty()) {
        Log("No identifier. Skip.");
        co_return;
    }
    Log("Wait initAndLoad");
    _isWaitForShowing = true;
    // One timer covers both loops: if initialisation takes 2 s, loading has the limit less 2 s
    // left.
    float timer = 0;
    while (!_isInitialized && timer < _TIME_TO_WAIT) {
        co_await NextFrame{};
        timer += Time::DeltaTime();
    }
    while ((isNotReadyDebug || _loadStatus != LoadStatus::loaded) && timer < _TIME_TO_WAIT) {
        co_await NextFrame{};
        timer += Time::DeltaTime();
    }
    if (timer <= _TIME_TO_WAIT) {
        Log("Wait OK!");
        // Both flags are read again here, since either may have been cleared during the wait.
        if (!_isNeedToShow) {
            Log("Show dismissed!");
        } else if (_isWaitForShowing) {
            Log("SHOWING after waiting");
            // Cleared before the callback, because Show returns at once while it is set.
            _isWaitForShowing = false;
            a();
        } else {
            Log("Cancelled by NoWaiting!");
        }
    } else {
        Log("Wait FAIL (" + Number(timer) + ")");
    }
    // Covers the paths that showed nothing; a flag left set would block every later Show.
    _isWaitForShowing = false;
}

void AdUnit::OnLoaded() {
    Log("Loaded " + std::string(ToString(loadStatus())));
    SetLoadStatus(LoadStatus::loaded);
}

void AdUnit::OnLoadingFailed() {
    Log("Load failed " + std::string(ToString(loadStatus())));
    SetLoadStatus(LoadStatus::failed);
    AdNetworksHelper* h = helper();
    // Without a manager there is no retry.
    if (h == nullptr) return;
    if (h->isInternetConnectionAvailable()) {
        Log("Retry after 5s...");
        // The callback holds a bare pointer, so the unit must outlive the delay. If another load
        // has begun by then, isCanLoad refuses this one.
        h->ActionDelayed([this] { Load(); }, 5.0f);
    } else {
        Log("NO INTERNET - waiting");
        h->WaitInternetConnection([this] { Load(); });
    }
}

void AdUnit::OnShowFailed() {
    Log("Show Failed - Retry after 5s...");
    SetLoadStatus(LoadStatus::failed);
    if (AdNetworksHelper* h = helper()) h->ActionDelayed([this] { Load(); }, 5.0f);
    if (_unitType != AdUnitType::banner) {
        Debug::Log("####### HIDE ON FAILED");
        // The loading screen would otherwise stay up over the game with no ad to close it.
        if (LoadingScreenPopup* screen = LoadingScreenPopup::instance()) screen->Hide();
    }
}

void AdUnit::_OnClosed() {
    Log("Closed " + std::string(ToString(loadStatus())));
    // Reset before the event, so listeners no longer see the unit as showing, and before Load,
    // which the none status allows.
    SetLoadStatus(LoadStatus::none);
    OnClosed.Invoke();
    if (_unitType != AdUnitType::banner)
        if (LoadingScreenPopup* screen = LoadingScreenPopup::instance()) screen->Hide();
    Load();
}

void AdUnit::_OnAdsShowTrigger() {
    OnShowed.Invoke();
    OnAdsTypeShowed.Invoke(_unitType);
}

// Resets either the stored totals or this run's counters, not both. An ad on screen keeps a count
// of 1, because its show was counted on entering that status and will not be counted again.
void AdUnit::CountersReset(bool isTotal) {
    if (isTotal) {
        SetCounterClickTotal(0);
        SetCounterShowTotal(0);
        if (_loadStatus == LoadStatus::showing) SetCounterShowTotal(1);
    } else {
        _counterShow = _loadStatus == LoadStatus::showing ? 1 : 0;
        _counterClick = 0;
    }
}

void AdUnit::Dispose() {
    // From here helper() and mainThreadDispatcher() return null, so later failures schedule no
    // retry and forced requests start no wait.
    c.caller = nullptr;
    Log("Unit Dispose");
}
