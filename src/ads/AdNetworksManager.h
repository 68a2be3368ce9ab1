#pragma once
// The ads layer's single entry point: it initialises the ad network (consent first, then the network), the
// configured ad units once the network reports readiness, and serves the game's requests: banners,
// interstitials (paced, with an optional closed callback), rewarded videos (with a reward callback).
// It owns the stored ads-enabled switch, the banner overlay, the pause-for-ads event and the ads log.
#include <functional>
#include <string>
#include <string_view>

#include "ads/AdNetworksHelper.h"
#include "ads/AdsSettings.h"
#include "platform/engine/Event.h"
#include "util/SingletonMono.h"

class TandemMainThreadDispatcher;
struct SdkConfiguration;

class AdNetworksManager : public SingletonMono<AdNetworksManager> {
public:
    static constexpr const char* ADS_ENABLED_KEY = "TANDEM_ADS_ENABLED";

    // Authored with the manager.
    struct Settings {
        std::string maxSdkKey;  // the network's account key: an operator setting, never logged
        AdsSettings settingsDefault;
        bool autoInitialize = true;
        std::string adsEnabledPlayerPrefString = ADS_ENABLED_KEY;
        bool isShowBannerOverlay = true;
        bool isShowBannerOverlayAlways = true;
        bool _isLog = true;
        bool isMaxDebugging = false;
    };

    AdNetworksManager() = default;
    // A copy takes the authored settings only: what is in use belongs to the original.
    AdNetworksManager(const AdNetworksManager& other) : SingletonMono(other), settings(other.settings) {}

    Settings settings;

    bool IsInitialized = false;
    Event<> onPauseForAds;

    static void Log(std::string_view msg);
    static bool isLogging() { return _isLogging; }
    static void SetIsLogging(bool on) { _isLogging = on; }
    bool isLog() const { return settings._isLog; }

    void Initialize(bool GDPRConsent);
    void Initialize(AdsSettings* adsSettings, bool GDPRConsent);
    void Reset();
    bool AdsEnabled() const;
    void SetAdsEnabled(bool enabled);
    void DisableAds();
    bool isBlockLoading() const { return _isNotReadyDebug; }
    void SetIsBlockLoading(bool value);
    float secondsAfterInit() const;

    MaxAdsBannerUnit* GetBanner(std::string_view name);
    MaxAdsInterstitialAdUnit* GetInterstitial(std::string_view name);
    MaxAdsRewardedAdUnit* GetRewardedVideo(std::string_view name);
    MaxAdsBannerUnit* banner() { return GetBanner(""); }
    MaxAdsInterstitialAdUnit* interstitial() { return GetInterstitial(""); }
    MaxAdsRewardedAdUnit* rewardedVideo() { return GetRewardedVideo(""); }
    AdsSettings* adUnitsCurrent() const { return _adsSettingsToUse; }
    AdNetworksHelper& helper() { return _helper; }
    TandemMainThreadDispatcher* mainThreadDispatcher();

    void ShowBanner(std::string unitName, std::string placement, bool isForced);
    void HideBanner();
    bool IsBannerShowing();
    void SetBannerOverlay(bool isBannerShowing);
    bool IsShowBannerOverlayAlways() const { return settings.isShowBannerOverlayAlways; }
    bool _showBannerOverlayNow() const;
    void Set_showBannerOverlayNow(bool v);

    void ShowInterstitial();
    void ShowInterstitial(std::string_view identifier);
    void ShowInterstitial(std::function<void()> onAdClosed);
    void ShowInterstitial(std::function<void()> onAdClosed, std::string_view identifier);
    void ShowInterstitial(bool isForced, std::string_view identifier);
    void ShowInterstitial(bool isForced, std::function<void()> onAdClosed);
    bool IsShowingInterstitial();
    bool IsInterstitialLoaded(std::string_view identifier);

    // onRewardVideoWatched gets true once when the reward was earned, false otherwise.
    void ShowRewardedVideo(std::function<void(bool)> onRewardVideoWatched, std::string_view identifier,
                           bool isForced, std::string_view placement, std::function<void()> onShowingError);
    bool IsShowingRewardedVideo();
    bool RewardedVideoLoaded(std::string_view name);
    bool IsRewardedVideoReady(std::string_view identifier);

    void TriggerPauseForAds();
    void OnMaxSdkInitialized(const SdkConfiguration& configuration);

    void Start() override;
    void OnDestroy() override;

protected:
    void AwakeSingleton() override;

private:
    void _ShowInterstitial(std::function<void()> onAdClosed, std::string_view identifier, bool isForced);
    void PrepareLoadingScreen(const AdUnitDelayed& unit);
    Routine ConsentRoutine();
    Routine InitRoutine();
    Routine WaitForInit(std::function<void()> action);
    Routine OverlayAgain();

    AdsSettings* _adsSettingsToUse = nullptr;
    AdNetworksHelper _helper;
    Ref<TandemMainThreadDispatcher> _mainThreadDispatcher;
    Ref<GameObject> _bannerOverlay;
    bool _isNotReadyDebug = false;
    bool _gdprConcent = false;
    bool _isMaxInitSubscribed = false;
    ListenerId _maxInitListener = 0;
    float _initTime = 0;
    static inline bool _isLogging = false;
};
