/*
 * Brings the ad network up in stages and passes show requests to the ad units of the settings in
 * use. Initialize chooses the settings and starts two routines, one giving consent and one
 * subscribing to the SDK's ready event and starting the SDK. The ready handler waits briefly, sets
 * IsInitialized and only then initialises the units. Until that flag is set the unit lookups
 * return null: a banner request waits for it, while interstitial and rewarded requests are
 * dropped. The stages share the settings pointer and the consent flag, which they read when they
 * run.
 */
#include "ads/AdNetworksManager.h"

#include "ads/AdsText.h"
#include "ads/BannerOverlay.h"
#include "ads/LoadingScreenPopup.h"
#include "ads/Placements.h"
#include "ads/TandemMainThreadDispatcher.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/sdk/ads/AdsSdk.h"
#include "platform/storage/Prefs.h"

using ads_text::Bool;
using ads_text::Number;

namespace {

constexpr float INIT_UNITS_DELAY = 0.1f;
constexpr float OVERLAY_AGAIN_SECONDS = 0.5f;

}  // namespace

// The switch is static and starts off, so lines logged before AwakeSingleton or SetIsLogging turns
// it on are lost.
void AdNetworksManager::Log(std::string_view msg) {
    if (_isLogging) Debug::Log("### [ADS]: " + std::string(msg));
}

void AdNetworksManager::AwakeSingleton() {
    // Copied before anything else, or the lines logged by this method and by Initialize would not
    // appear.
    _isLogging = settings._isLog;
    Log("Awake Adnetworks");
    if (settings.autoInitialize && !IsInitialized) Initialize(&settings.settingsDefault, true);
    if (settings.isShowBannerOverlay && settings.isShowBannerOverlayAlways) {
        Set_showBannerOverlayNow(true);
        StartRoutine(OverlayAgain());
    }
}

// Shows the overlay a second time unconditionally, even if SetBannerOverlay(false) hid it during
// the half second.
Routine AdNetworksManager::OverlayAgain() {
    co_await WaitSeconds{OVERLAY_AGAIN_SECONDS};
    Set_showBannerOverlayNow(true);
}

void AdNetworksManager::Start() {
    Placements::RetrievePlacements();
}

void AdNetworksManager::OnDestroy() {
    // The units' subscriptions and delayed actions point at this manager's records.
    if (_adsSettingsToUse != nullptr) _adsSettingsToUse->Dispose();
    _adsSettingsToUse = nullptr;
    // The listener captures this manager, so it must leave the SDK's event before the manager
    // goes. The SDK is reached only while an engine is current.
    if (_isMaxInitSubscribed && Engine::HasCurrent()) AdsSdk::Get().onSdkInitialized -= _maxInitListener;
    _isMaxInitSubscribed = false;
    SingletonMono<AdNetworksManager>::OnDestroy();
}

void AdNetworksManager::Initialize(bool GDPRConsent) {
    Initialize(&settings.settingsDefault, GDPRConsent);
}

// The settings must not be null, and only their address is kept, so they must outlive their use
// here.
void AdNetworksManager::Initialize(AdsSettings* adsSettings, bool GDPRConsent) {
    Log("INIT");
    Log("INIT   " + adsSettings->bannerUnits().adUnit().identifier + "  " + std::string(Bool(GDPRConsent)));
    // The old units are disposed while the pointer still leads to them; replacing it first would
    // leave them attached to this manager.
    if (_adsSettingsToUse != nullptr) Reset();
    _adsSettingsToUse = adsSettings;
    _gdprConcent = GDPRConsent;
    // Consent is set after one frame and the SDK is started after three, so the SDK knows the
    // answer before it starts. Keep that gap when changing either count.
    StartRoutine(ConsentRoutine());
    StartRoutine(InitRoutine());
}

Routine AdNetworksManager::ConsentRoutine() {
    co_await NextFrame{};
    Log("INIT set consent");
    AdsSdk::Get().SetHasUserConsent(_gdprConcent);
}

Routine AdNetworksManager::InitRoutine() {
    for (int frame = 0; frame < 3; ++frame) co_await NextFrame{};
    Log("INIT 1");
    // Initialize can run again, and a second subscription would make the handler run twice for one
    // event. The subscription comes before InitializeSdk so that the ready event cannot be raised
    // unheard.
    if (!_isMaxInitSubscribed) {
        Log("INIT sub to max init event");
        _maxInitListener = AdsSdk::Get().onSdkInitialized +=
            [this](const SdkConfiguration& configuration) { OnMaxSdkInitialized(configuration); };
        _isMaxInitSubscribed = true;
        Log("INIT 2");
    }
    Log("INIT max init sdk");
    AdsSdk::Get().InitializeSdk();
}

void AdNetworksManager::OnMaxSdkInitialized(const SdkConfiguration& configuration) {
    Log("MaxSdk initialized! Consent: " + std::string(ToString(configuration.consentDialogState)) +
        " Init AdUnits!");
    _helper.ActionDelayed(
        [this] {
            // The flag and the time are set before the units initialise, so whatever the units do
            // then already finds lookups open and secondsAfterInit near zero.
            IsInitialized = true;
            _initTime = Time::GameTime();
            if (settings.isMaxDebugging) AdsSdk::Get().ShowMediationDebugger();
            Log("AdUnits Inited!");
            // A Reset during the delay leaves no settings, and then there are no units to
            // initialise.
            if (_adsSettingsToUse != nullptr) _adsSettingsToUse->Initialize(_gdprConcent, this);
        },
        INIT_UNITS_DELAY);
}

void AdNetworksManager::Reset() {
    Log("Reset");
    // Must come first, because it reaches the banners through the pointer dropped below.
    // IsInitialized stays set after a reset, which is why the lookups also test the pointer.
    HideBanner();
    if (_adsSettingsToUse != nullptr) {
        _adsSettingsToUse->Dispose();
        _adsSettingsToUse = nullptr;
    }
}

bool AdNetworksManager::AdsEnabled() const {
    // A missing value counts as enabled, and a stored value other than 1 counts as disabled.
    return Prefs::GetInt(settings.adsEnabledPlayerPrefString, 1) == 1;
}

void AdNetworksManager::SetAdsEnabled(bool enabled) {
    Prefs::SetInt(settings.adsEnabledPlayerPrefString, enabled ? 1 : 0);
}

void AdNetworksManager::DisableAds() {
    SetAdsEnabled(false);
}

void AdNetworksManager::SetIsBlockLoading(bool value) {
    _isNotReadyDebug = value;
    if (_adsSettingsToUse != nullptr) _adsSettingsToUse->SetIsNotReadyDebug(value);
}

// With _initTime 12.5 and game time 14 this gives 1.5. Before initialisation _initTime is 0, so
// the result is the whole game time.
float AdNetworksManager::secondsAfterInit() const {
    return Time::GameTime() - _initTime;
}

// Null before initialisation and after a reset, so callers must check the result. The same holds
// for the two lookups below; callers pass an empty name when they want the default unit.
MaxAdsBannerUnit* AdNetworksManager::GetBanner(std::string_view name) {
    if (!IsInitialized || _adsSettingsToUse == nullptr) return nullptr;
    return _adsSettingsToUse->bannerUnits().GetAdUnit(name);
}

MaxAdsInterstitialAdUnit* AdNetworksManager::GetInterstitial(std::string_view name) {
    if (!IsInitialized || _adsSettingsToUse == nullptr) return nullptr;
    return _adsSettingsToUse->interstitialUnits().GetAdUnit(name);
}

MaxAdsRewardedAdUnit* AdNetworksManager::GetRewardedVideo(std::string_view name) {
    if (!IsInitialized || _adsSettingsToUse == nullptr) return nullptr;
    return _adsSettingsToUse->rewardedVideoUnits().GetAdUnit(name);
}

TandemMainThreadDispatcher* AdNetworksManager::mainThreadDispatcher() {
    if (_mainThreadDispatcher == nullptr) {
        // A dispatcher already on the object is adopted, and one is added only if there is none.
        // The result is kept for later calls.
        TandemMainThreadDispatcher* found = gameObject().GetComponent<TandemMainThreadDispatcher>();
        _mainThreadDispatcher =
            found != nullptr ? found : gameObject().AddComponent<TandemMainThreadDispatcher>();
    }
    return _mainThreadDispatcher.Get();
}

void AdNetworksManager::ShowBanner(std::string unitName, std::string placement, bool isForced) {
    Log("Show Banner (s) " + unitName + " " + placement + " " + Number(Time::GameTime()));
    if (IsInitialized) {
        if (MaxAdsBannerUnit* unit = GetBanner(unitName)) unit->Show(isForced);
        return;
    }
    // Arguments are captured by value because the call has returned by the time the wait ends.
    // Each early call starts its own wait, so several early requests are all replayed.
    StartRoutine(WaitForInit([this, unitName, placement, isForced] {
        Log("Show Banner after waitInit ");
        ShowBanner(unitName, placement, isForced);
    }));
}

// Tests the flag once a frame without a time limit; the action stays pending for as long as
// initialisation does not finish.
Routine AdNetworksManager::WaitForInit(std::function<void()> action) {
    Log("Waiting for init");
    while (!IsInitialized) co_await NextFrame{};
    action();
}

void AdNetworksManager::HideBanner() {
    Log("Hide Banner ? " + std::string(Bool(IsInitialized)));
    // Before initialisation nothing is hidden or cancelled, so a ShowBanner still in WaitForInit
    // goes ahead later.
    if (!IsInitialized || _adsSettingsToUse == nullptr) return;
    _adsSettingsToUse->bannerUnits().ForEach([](MaxAdsBannerUnit& unit) { unit.Hide(); });
    if (settings.isShowBannerOverlay && !settings.isShowBannerOverlayAlways) Set_showBannerOverlayNow(false);
}

bool AdNetworksManager::IsBannerShowing() {
    return IsInitialized && _adsSettingsToUse != nullptr && _adsSettingsToUse->bannerUnits().isShowing();
}

void AdNetworksManager::SetBannerOverlay(bool isBannerShowing) {
    if (settings.isShowBannerOverlay) Set_showBannerOverlayNow(isBannerShowing);
}

bool AdNetworksManager::_showBannerOverlayNow() const {
    // False when the overlay was never created, and also when a parent object is inactive.
    const GameObject* overlay = _bannerOverlay.Get();
    return overlay != nullptr && overlay->ActiveInHierarchy();
}

void AdNetworksManager::Set_showBannerOverlayNow(bool v) {
    // Created on first use, even when the first call hides it, and parented to the manager.
    if (_bannerOverlay == nullptr) {
        GameObject* overlay = GameObject::Create("BannerOverlay", &transform());
        overlay->AddComponent<BannerOverlay>();
        _bannerOverlay = overlay;
    }
    Debug::Log("_showBannerOverlayNow = " + std::string(Bool(v)));
    _bannerOverlay->SetActive(v);
}

// The public overloads differ only in what they leave out: no callback, an empty identifier and an
// unforced request are filled in.
void AdNetworksManager::ShowInterstitial() {
    _ShowInterstitial({}, "", false);
}
void AdNetworksManager::ShowInterstitial(std::string_view identifier) {
    _ShowInterstitial({}, identifier, false);
}
void AdNetworksManager::ShowInterstitial(std::function<void()> onAdClosed) {
    _ShowInterstitial(std::move(onAdClosed), "", false);
}
void AdNetworksManager::ShowInterstitial(std::function<void()> onAdClosed, std::string_view identifier) {
    _ShowInterstitial(std::move(onAdClosed), identifier, false);
}
void AdNetworksManager::ShowInterstitial(bool isForced, std::string_view identifier) {
    _ShowInterstitial({}, identifier, isForced);
}
void AdNetworksManager::ShowInterstitial(bool isForced, std::function<void()> onAdClosed) {
    _ShowInterstitial(std::move(onAdClosed), "", isForced);
}

// The loading screen is shared between units, so it takes this unit's settings before each show;
// otherwise it would keep those of the unit shown before.
void AdNetworksManager::PrepareLoadingScreen(const AdUnitDelayed& unit) {
    if (LoadingScreenPopup* screen = LoadingScreenPopup::instance()) {
        screen->isAdsBreak = unit.isShowAdBreakPopup();
        screen->SetTimings(unit.adsBreakingTimingsCurrent());
    }
}

// A request refused here returns without calling onAdClosed, so a caller must not rely on that
// callback to continue the game.
void AdNetworksManager::_ShowInterstitial(std::function<void()> onAdClosed, std::string_view identifier,
                                          bool isForced) {
    Log("Show Interstitial ...");
    if (!AdsEnabled()) {
        Log("NoAds");
        return;
    }
    if (!IsInitialized) {
        Log("Not initialized!");
        return;
    }
    if (IsShowingRewardedVideo()) {
        Log("Not showing interstitial! (Rewarded is showing now!)");
        return;
    }
    MaxAdsInterstitialAdUnit* unit = GetInterstitial(identifier);
    if (unit == nullptr) return;
    PrepareLoadingScreen(*unit);
    unit->Show(std::move(onAdClosed), isForced, false);
}

bool AdNetworksManager::IsShowingInterstitial() {
    return IsInitialized && _adsSettingsToUse != nullptr &&
           _adsSettingsToUse->interstitialUnits().isShowing();
}

bool AdNetworksManager::IsInterstitialLoaded(std::string_view identifier) {
    if (!IsInitialized) return false;
    const MaxAdsInterstitialAdUnit* unit = GetInterstitial(identifier);
    return unit != nullptr && !unit->isNotReadyDebug && unit->loadStatus() == LoadStatus::loaded;
}

// The stored ads-enabled switch is not consulted here, unlike for interstitials. Before
// initialisation or without a matching unit, neither callback is called.
void AdNetworksManager::ShowRewardedVideo(std::function<void(bool)> onRewardVideoWatched,
                                          std::string_view identifier, bool isForced, std::string_view,
                                          std::function<void()> onShowingError) {
    Log("Show RewardedVideo...");
    if (!IsInitialized) return;
    MaxAdsRewardedAdUnit* unit = GetRewardedVideo(identifier);
    if (unit == nullptr) return;
    PrepareLoadingScreen(*unit);
    // Set before Show, so that an error raised during the call already finds its callback.
    unit->SetOnErrorCallback(std::move(onShowingError));
    unit->Show(std::move(onRewardVideoWatched), isForced);
}

bool AdNetworksManager::IsShowingRewardedVideo() {
    return _adsSettingsToUse != nullptr && _adsSettingsToUse->rewardedVideoUnits().isShowing();
}

bool AdNetworksManager::RewardedVideoLoaded(std::string_view name) {
    return IsRewardedVideoReady(name);
}

bool AdNetworksManager::IsRewardedVideoReady(std::string_view identifier) {
    if (!IsInitialized) return false;
    const MaxAdsRewardedAdUnit* unit = GetRewardedVideo(identifier);
    return unit != nullptr && unit->IsLoaded();
}

void AdNetworksManager::TriggerPauseForAds() {
    Log("Trigger paause for ads");
    // The count is tested so that the second log line appears only when there is a listener.
    if (onPauseForAds.Count() > 0) {
        Log("Triggered paause for ads OK");
        onPauseForAds.Invoke();
    }
}
