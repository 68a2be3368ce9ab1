/*
 * Turns a show request for each ad format into a countdown, a call to the SDK hook and the reports
 * that follow. Full-screen units go through the shared loading screen, whose callbacks either mark
 * the unit as showing and call _ShowAds or call _AdsNotShowedHandler. Interstitials first pass the
 * pacing check and may hand the request to the default unit. Requester callbacks are parked in the
 * unit at show time and taken out once, on close or error. A full-screen close also stamps the
 * shared ad clock that later pacing checks read.
 */
#include "ads/AdUnitKinds.h"

#include "ads/AdNetworksManager.h"
#include "ads/AdsText.h"
#include "ads/LoadingScreenPopup.h"
#include "ads/TandemMainThreadDispatcher.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Time.h"
#include "platform/storage/Prefs.h"

void AdUnitDelayed::Show(bool isForced) {
    LoadingScreenPopup* screen = LoadingScreenPopup::instance();
    if (screen == nullptr) {
        AdUnit::Show(isForced);
        return;
    }
    // A forced request goes through even when nothing is loaded, so a rewarded unit, which always
    // forces, never reaches the refusal below.
    if (isForced || IsLoaded()) {
        Log("Show with spinner...");
        // Both callbacks capture the unit by raw pointer, so it must stay alive at the same
        // address until the screen has called one of them. The status turns to showing only after
        // the countdown, just before _ShowAds.
        screen->Show(
            this,
            [this] {
                Log("SHOW AFTER spinner");
                SetLoadStatus(LoadStatus::showing);
                _ShowAds();
            },
            [this] {
                Log("Can't show AFTER spinner");
                _AdsNotShowedHandler();
            });
        return;
    }
    Log("Can't show with spinner (not loaded)");
    _AdsNotShowedHandler();
}

void AdUnitDelayed::_OnClosed() {
    Log("_Closed! (add cooldown) HideSpinner");
    if (LoadingScreenPopup* screen = LoadingScreenPopup::instance()) screen->Hide();
    AdsIntervals::OnAdsWatch();
    AdUnit::_OnClosed();
}

void BannerAdUnit::Initialize(bool gdprConsent, AdNetworksManager* caller) {
    _unitType = AdUnitType::banner;
    AdUnit::Initialize(gdprConsent, caller);
    if (isShowOnLoad) {
        Log("Show banner on load");
        Show(true);
    }
}

// The status goes back to loaded and the pending show request is cleared, so the hidden banner
// still counts as holding an ad.
void BannerAdUnit::Hide() {
    Log("Hide    " + ads_text::Number(Time::GameTime()));
    _timeShowWait = Time::GameTime();
    SetLoadStatus(LoadStatus::loaded);
    _isNeedToShow = false;
}

void BannerAdUnit::_ShowAds() {
    Debug::Log("### _caller.SetBannerOverlay(true);");
    if (AdNetworksManager* manager = _caller(); manager != nullptr && manager->settings.isShowBannerOverlay)
        manager->Set_showBannerOverlayNow(true);
    // The show is reported at once from here, with or without the overlay.
    _OnAdsShowTrigger();
}

void InterstitialAdUnit::Initialize(bool gdprConsent, AdNetworksManager* caller) {
    _unitType = AdUnitType::interstitial;
    AdUnit::Initialize(gdprConsent, caller);
}

void InterstitialAdUnit::Show() {
    Show(std::function<void()>{}, false, false);
}

void InterstitialAdUnit::Show(bool isForced) {
    Show(std::function<void()>{}, isForced, false);
}

void InterstitialAdUnit::Show(std::function<void()> onClosed) {
    Show(std::move(onClosed), false, false);
}

// Forcing does not bypass pacing; only isSkipTimerCheck does, and it also leaves the callback
// unwrapped. A refused request returns without running its callback.
void InterstitialAdUnit::Show(std::function<void()> onClosed, bool isForced, bool isSkipTimerCheck) {
    if (isSkipTimerCheck) {
        _isSkipTimeCheck = true;
    } else {
        const bool allowed = IsShowAllowed();
        // The pacing mark runs when the ad closes, on the unit that was asked.
        onClosed = [requested = std::move(onClosed), this] {
            if (requested) requested();
            intervals.SetAdsShowed();
        };
        _isSkipTimeCheck = false;
        if (!allowed) {
            Log("Showing NOT ALLOWED BY INTERVALS");
            return;
        }
    }
    if (identifier.empty()) {
        Log("(default_identifier) intervals is OK - show default ads");
        // The interval was already checked on this unit, so the default unit is told to skip it;
        // the wrapped callback travels along and still sets the mark on close. The comparison with
        // this stops a default unit without an identifier from calling itself for ever.
        if (auto* fallback = dynamic_cast<InterstitialAdUnit*>(GetDefaultUnitSameType());
            fallback != nullptr && fallback != this)
            fallback->Show(std::move(onClosed), isForced, true);
        return;
    }
    _onClosedCurrent = std::move(onClosed);
    AdUnitDelayed::Show(isForced);
}

void InterstitialAdUnit::_OnAdsShowTrigger() {
    AdUnit::_OnAdsShowTrigger();
    // A directly requested ad sets the mark as soon as it shows, and again on close. A request
    // with the timer check skipped leaves it to the callback it was given.
    if (!_isSkipTimeCheck) intervals.SetAdsShowed();
}

void InterstitialAdUnit::_OnClosed() {
    TandemMainThreadDispatcher* dispatcher = mainThreadDispatcher();
    if (dispatcher == nullptr) return;
    // The whole close sequence runs in one queued task, so its steps keep their order: screen and
    // clock, then the callback, then the next load.
    dispatcher->Enqueue(std::function<void()>([this] {
        AdUnitDelayed::_OnClosed();
        if (_onClosedCurrent) {
            // The member is emptied before the call, so a callback that requests another
            // interstitial can store its own without it being wiped here.
            std::function<void()> closed = std::move(_onClosedCurrent);
            _onClosedCurrent = nullptr;
            closed();
        }
        Load();
    }));
}

void RewardedAdUnit::Initialize(bool gdprConsent, AdNetworksManager* caller) {
    _unitType = AdUnitType::rewarded_video;
    AdUnit::Initialize(gdprConsent, caller);
}

void RewardedAdUnit::Show() {
    AdUnitDelayed::Show(true);
}

void RewardedAdUnit::Show(bool) {
    // Clears any earlier result, so this request starts as not rewarded.
    _isRewarded = false;
    AdUnitDelayed::Show(true);
}

void RewardedAdUnit::Show(std::function<void(bool)> onRewardVideoWatched, bool isForced) {
    _onRewardVideoWatchedCurrent = std::move(onRewardVideoWatched);
    Show(isForced);
}

void RewardedAdUnit::InvokeAndClear(bool isReward) {
    _isRewarded = isReward;
    InvokeAndClear();
}

void RewardedAdUnit::InvokeAndClear() {
    Log("!! InvokeAndClear  " + std::string(ads_text::Bool(_isRewarded)));
    // Taken out first, so that a callback which asks for the next ad keeps its own.
    std::function<void(bool)> callback = std::move(_onRewardVideoWatchedCurrent);
    _onRewardVideoWatchedCurrent = nullptr;
    // The result is copied and reset before the callback runs, so a second call with no new reward
    // reports false. The event fires afterwards even when no callback was set.
    const bool rewarded = _isRewarded;
    _isRewarded = false;
    if (callback) {
        Log("INVOKE ");
        callback(rewarded);
    }
    OnRewardVideoWatched.Invoke(rewarded);
}

// The watched callback is dropped without being called and no reward event fires. The error
// callback is used once, and is detached first so that it may install a new one.
void RewardedAdUnit::_OnError() {
    std::function<void()> onError = std::move(_onError);
    _onError = nullptr;
    _onRewardVideoWatchedCurrent = nullptr;
    _isRewarded = false;
    if (onError) onError();
}

void RewardedAdUnit::_OnClosed() {
    // The requester hears the result before the base close hides the screen and stamps the close
    // time.
    InvokeAndClear();
    AdUnitDelayed::_OnClosed();
}

void RewardedAdUnit::CountersReset(bool isTotal) {
    // Each call clears one set of counters: the stored total or the run's, not both.
    AdUnit::CountersReset(isTotal);
    if (isTotal)
        SetCounterRewardTotal(0);
    else
        _counterReward = 0;
}

std::int32_t RewardedAdUnit::counterRewardTotal() const {
    return Prefs::GetInt(GetAdUnitPrefsIdentifier("rew"), 0);
}

void RewardedAdUnit::SetCounterRewardTotal(std::int32_t value) {
    Prefs::SetInt(GetAdUnitPrefsIdentifier("rew"), value);
    Log("rew++  " + std::to_string(_counterReward));
}
