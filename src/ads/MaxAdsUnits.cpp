/*
 * Connects each unit to the ad library in both directions. Initialize subscribes to the library's
 * events, whose handlers filter by identifier and pass the outcome to the base class; Load and
 * _ShowAds send the requests, and Dispose removes the subscriptions. The handlers capture the unit
 * itself, so it must stay at its address while subscribed. A banner is created and destroyed as an
 * object of the library, while the full-screen units load an ad, ask the manager for a pause and
 * show it. A unit without an identifier subscribes to nothing.
 */
#include "ads/MaxAdsUnits.h"

#include "ads/AdNetworksManager.h"
#include "ads/AdsText.h"
#include "ads/Placements.h"
#include "platform/engine/Time.h"
#include "platform/sdk/ads/AdsSdk.h"

namespace {

// A substring test: identifier "abc" matches the event id "abc_1". An empty identifier would match
// every id, which is why the Initialize methods return before subscribing when there is none.
bool Contains(std::string_view eventId, const std::string& identifier) {
    return eventId.find(identifier) != std::string_view::npos;
}

}  // namespace

// Emptying the list makes a second call do nothing, so Dispose followed by the destructor removes
// each handler once. The removers hold references to the events, which must therefore outlive this
// object.
void SdkSubscriptions::Clear() {
    for (auto& remove : _remove) remove();
    _remove.clear();
}

// Banner.

BannerPosition MaxAdsBannerUnit::position() const {
    // Any position other than Top is placed at the bottom.
    return adPosition == Position::Top ? BannerPosition::TopCenter : BannerPosition::BottomCenter;
}

bool MaxAdsBannerUnit::Concerns(std::string_view adUnitId) const {
    return Contains(adUnitId, identifier);
}

void MaxAdsBannerUnit::Initialize(bool gdprConsent, AdNetworksManager* caller) {
    _unitName = "banner";
    // Returns before the base class is initialised, unlike the other two units, and leaves
    // isInitialized false.
    if (identifier.empty()) return;
    BannerAdUnit::Initialize(gdprConsent, caller);
    AdsSdk::BannerEvents& events = AdsSdk::Get().banner;
    _subscriptions.Add(events.onAdLoaded, [this](std::string_view id) {
        if (Concerns(id)) OnLoaded();
    });
    _subscriptions.Add(events.onAdLoadFailed, [this](std::string_view id, int) {
        if (Concerns(id)) OnLoadingFailed();
    });
    _subscriptions.Add(events.onAdClicked, [this](std::string_view id) {
        if (Concerns(id)) CountClick();
    });
    _subscriptions.Add(events.onAdExpanded, [](std::string_view) {});
    _subscriptions.Add(events.onAdCollapsed, [](std::string_view) {});
    isInitialized = true;
}

void MaxAdsBannerUnit::Load() {
    const LoadStatus s = loadStatus();
    // A banner that is loading or loaded is left alone; only a fresh or failed one is rebuilt.
    if (s != LoadStatus::none && s != LoadStatus::failed) return;
    // Removes what a failed attempt left behind and sets the status back to none. If _BannerCreate
    // then refuses to load, the status stays none and a later Load can try again.
    _BannerDestroy();
    _BannerCreate();
}

void MaxAdsBannerUnit::_BannerCreate() {
    if (!isCanLoad()) return;
    // The action gets copies of the identifier and position instead of the unit, so it does not
    // depend on the unit still existing when it runs.
    if (AdNetworksHelper* h = helper())
        h->ActionDelayedMaxDepends(
            [id = identifier, at = position()] { AdsSdk::Get().CreateBanner(id, at); });
    SetLoadStatus(LoadStatus::loading);
    _isBannerCreated = true;
}

void MaxAdsBannerUnit::_BannerDestroy() {
    if (_isBannerCreated) {
        // Only a banner that _BannerCreate has marked as created is destroyed, so the first Load
        // sends no destroy request.
        AdsSdk::Get().DestroyBanner(identifier);
        _isBannerCreated = false;
    }
    SetLoadStatus(LoadStatus::none);
}

void MaxAdsBannerUnit::_ShowAds() {
    BannerAdUnit::_ShowAds();
    // Built anew for each show, so custom placements added since the last one are included. It is
    // set before ShowBanner so that this show already carries it.
    const std::string placement = Placements::Get();
    Log("Show with placements: " + placement);
    AdsSdk::Get().SetBannerPlacement(identifier, placement);
    Log("Show banner");
    AdsSdk::Get().ShowBanner(identifier);
}

// The library's banner is hidden, not destroyed, and _isBannerCreated stays set, so _ShowAds can
// bring it back without a new load.
void MaxAdsBannerUnit::Hide() {
    BannerAdUnit::Hide();
    AdsSdk::Get().HideBanner(identifier);
}

void MaxAdsBannerUnit::_AdsNotShowedHandler() {
    Log("not showed!");
}

void MaxAdsBannerUnit::Dispose() {
    BannerAdUnit::Dispose();
    if (identifier.empty()) return;
    // Handlers go first, so an event raised by the destroy request no longer reaches this unit.
    _subscriptions.Clear();
    AdsSdk::Get().DestroyBanner(identifier);
}

// Interstitial.

bool MaxAdsInterstitialAdUnit::Concerns(std::string_view adUnitId) const {
    return Contains(adUnitId, identifier);
}

void MaxAdsInterstitialAdUnit::Initialize(bool gdprConsent, AdNetworksManager* caller) {
    _unitType = AdUnitType::interstitial;
    _unitName = "interstitial";
    AdUnit::Initialize(gdprConsent, caller);
    if (identifier.empty()) return;
    AdsSdk& sdk = AdsSdk::Get();
    // Loads the first ad as soon as the library reports that it is initialised. This handler has
    // no identifier to check, because the event concerns the whole library.
    _subscriptions.Add(sdk.onSdkInitialized, [this](const SdkConfiguration&) { Load(); });
    AdsSdk::FullscreenEvents& events = sdk.interstitial;
    _subscriptions.Add(events.onAdLoaded, [this](std::string_view id) {
        if (Concerns(id)) OnLoaded();
    });
    _subscriptions.Add(events.onAdLoadFailed, [this](std::string_view id, int) {
        if (Concerns(id)) OnLoadingFailed();
    });
    _subscriptions.Add(events.onAdDisplayed, [](std::string_view) {});
    _subscriptions.Add(events.onAdDisplayFailed, [this](std::string_view id, int) {
        if (Concerns(id)) OnShowFailed();
    });
    _subscriptions.Add(events.onAdClicked, [this](std::string_view id) {
        if (Concerns(id)) CountClick();
    });
    _subscriptions.Add(events.onAdHidden, [this](std::string_view id) {
        if (Concerns(id)) OnHidden();
    });
}

// Until here tstamp holds the game time of the show, so the difference is how long the ad was up
// by that clock: shown at 30 and hidden at 32.5 logs a delay of 2.5. Afterwards tstamp holds the
// time of hiding until the next show.
void MaxAdsInterstitialAdUnit::OnHidden() {
    const float now = Time::GameTime();
    Log("@@@ HIDDEN ADS AT " + ads_text::Number(now) + " DELAY " + ads_text::Number(now - tstamp));
    tstamp = now;
    _OnClosed();
}

void MaxAdsInterstitialAdUnit::Load() {
    if (!isCanLoad()) return;
    AdUnit::Load();
    Log("LOAD Inter max");
    if (AdNetworksHelper* h = helper())
        h->ActionDelayedMaxDepends([id = identifier] { AdsSdk::Get().LoadInterstitial(id); });
}

// The pause is requested before the library is asked to show, so the game has been told by the
// time the ad appears. A unit without a manager shows its ad with no pause request. tstamp must be
// set here for OnHidden to measure from.
void MaxAdsInterstitialAdUnit::_ShowAds() {
    _OnAdsShowTrigger();
    if (AdNetworksManager* manager = _caller()) manager->TriggerPauseForAds();
    tstamp = Time::GameTime();
    const std::string placement = Placements::Get();
    Log("Show with placements: " + placement);
    AdsSdk::Get().ShowInterstitial(identifier, placement);
}

void MaxAdsInterstitialAdUnit::_AdsNotShowedHandler() {
    Log("not showed!");
}

void MaxAdsInterstitialAdUnit::Dispose() {
    _subscriptions.Clear();
    InterstitialAdUnit::Dispose();
}

// Rewarded.

bool MaxAdsRewardedAdUnit::Concerns(std::string_view adUnitId) const {
    return Contains(adUnitId, identifier);
}

void MaxAdsRewardedAdUnit::Initialize(bool gdprConsent, AdNetworksManager* caller) {
    _unitType = AdUnitType::rewarded_video;
    _unitName = "rewarded";
    AdUnit::Initialize(gdprConsent, caller);
    if (identifier.empty()) {
        Log("No identifier - skip");
        return;
    }
    AdsSdk::RewardedEvents& events = AdsSdk::Get().rewarded;
    _subscriptions.Add(events.onAdLoaded, [this](std::string_view id) {
        if (!Concerns(id)) return;
        Log("OnRewardedAdLoadedEvent");
        OnLoaded();
    });
    _subscriptions.Add(events.onAdLoadFailed, [this](std::string_view id, int) {
        if (!Concerns(id)) return;
        Log("OnRewardedAdLoadFailedEvent");
        OnLoadingFailed();
    });
    _subscriptions.Add(events.onAdDisplayed, [this](std::string_view id) {
        if (!Concerns(id)) return;
        Log("OnRewardedAdDisplayedEvent");
        ++_counterReward;
        SetCounterRewardTotal(counterRewardTotal() + 1);
        // Each display starts unrewarded, so a reward earned in an earlier ad cannot carry over to
        // this one.
        _isRewarded = false;
    });
    _subscriptions.Add(events.onAdDisplayFailed, [this](std::string_view id, int code) {
        if (Concerns(id)) OnDisplayFailed(code);
    });
    _subscriptions.Add(events.onAdClicked, [this](std::string_view) { CountClick(); });
    _subscriptions.Add(events.onAdHidden, [this](std::string_view id) {
        if (!Concerns(id)) return;
        Log("OnRewardedAdHiddenEvent");
        // The waiting callback is dealt with before the unit is closed, while the outcome of this
        // ad is still in _isRewarded.
        InvokeAndClear();
        AdUnitDelayed::_OnClosed();
    });
    _subscriptions.Add(events.onAdReceivedReward, [this](std::string_view id, const AdReward&) {
        const bool match = Concerns(id);
        Log("Rewarded " + std::string(id) + "  " + identifier + " " + std::string(ads_text::Bool(match)));
        // Only marks the reward. InvokeAndClear is left to the hidden event, so the player is back
        // from the ad by then.
        if (match) _isRewarded = true;
    });
}

// OnShowFailed comes first in either case. After that exactly one path runs: the error callback if
// there is one, otherwise InvokeAndClear with the reward flag cleared.
void MaxAdsRewardedAdUnit::OnDisplayFailed(int code) {
    Log("OnRewardedAdFailedToDisplayEvent code: " + std::to_string(code));
    OnShowFailed();
    if (IsHasOnErrorCallback()) {
        Log("ErrorCallback - EXIST.");
        _OnError();
    } else {
        Log("NO ErrorCallback - Invoke&Clear");
        _isRewarded = false;
        InvokeAndClear();
    }
}

void MaxAdsRewardedAdUnit::Load() {
    if (!isCanLoad()) return;
    AdsSdk::Get().LoadRewardedAd(identifier);
    AdUnit::Load();
    if (AdNetworksHelper* h = helper())
        h->ActionDelayedMaxDepends([id = identifier] { AdsSdk::Get().LoadRewardedAd(id); });
}

void MaxAdsRewardedAdUnit::Show(std::function<void(bool)> onRewardVideoWatched, bool isForced) {
    if (identifier.empty()) {
        Log("(default_identifier) intervals is OK - show default ads");
        // Hands the request, callback included, to the default unit of this type. The cast gives
        // null when there is none or it is not a rewarded unit, and the test against this stops a
        // default unit without an identifier from calling itself endlessly.
        if (auto* fallback = dynamic_cast<RewardedAdUnit*>(GetDefaultUnitSameType());
            fallback != nullptr && fallback != this)
            fallback->Show(std::move(onRewardVideoWatched), isForced);
        return;
    }
    // Stored before the base class starts the show, so that it is in place for whatever handler
    // the show leads to. A new call replaces the previous callback.
    _onRewardVideoWatchedCurrent = std::move(onRewardVideoWatched);
    RewardedAdUnit::Show(isForced);
}

void MaxAdsRewardedAdUnit::_ShowAds() {
    _OnAdsShowTrigger();
    if (AdNetworksManager* manager = _caller()) manager->TriggerPauseForAds();
    const std::string placement = Placements::Get();
    Log("Show with placements: " + placement);
    AdsSdk::Get().ShowRewardedAd(identifier, placement);
}

void MaxAdsRewardedAdUnit::_AdsNotShowedHandler() {
    Log("Not showed! OnReward(false)");
    // Cleared first, so that an ad that was not shown cannot count as watched.
    _isRewarded = false;
    InvokeAndClear();
}

void MaxAdsRewardedAdUnit::Dispose() {
    RewardedAdUnit::Dispose();
    _subscriptions.Clear();
}
