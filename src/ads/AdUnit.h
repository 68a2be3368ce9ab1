#pragma once
// One advertisement slot (a banner, interstitial or rewarded placement) and its load state machine: load
// permission, the show decision and its wait for a load, retries after failures, show and click counters
// kept for the run and stored in total, its events and its log lines. The formats add what differs
// (AdUnitKinds.h) and bind it to the mediation SDK (MaxAdsUnits.h) through _ShowAds and
// _AdsNotShowedHandler.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Event.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

class AdNetworksHelper;
class AdNetworksManager;
class TandemMainThreadDispatcher;

enum class AdUnitType : std::int32_t { none = 0, banner = 1, interstitial = 2, rewarded_video = 3 };
enum class LoadStatus : std::int32_t { none = 0, loading = 1, loaded = 2, showing = 3, failed = 4 };
std::string_view ToString(AdUnitType type);
std::string_view ToString(LoadStatus status);

struct CallerContainer {
    Ref<AdNetworksManager> caller;
};

class AdUnit {
public:
    static constexpr float _TIME_TO_WAIT = 90.0f;

    AdUnit() = default;
    AdUnit(const AdUnit&) = default;
    AdUnit& operator=(const AdUnit&) = default;
    virtual ~AdUnit() = default;

    // Authored.
    std::string _name;
    std::string identifier;  // the mediation ad-unit identifier; empty: route to the default unit
    bool isNotReadyDebug = false;

    Event<> OnClosed;
    Event<LoadStatus> onStatusChanged;
    Event<> OnShowed;
    static inline Event<AdUnitType> OnAdsTypeShowed;

    AdNetworksManager* _caller() const;
    TandemMainThreadDispatcher* mainThreadDispatcher() const;
    AdNetworksHelper* helper() const;
    const std::string& name() const { return _name; }
    bool isIdentifierValid() const { return !identifier.empty(); }
    bool isCanLoad();
    LoadStatus loadStatus() const;
    void SetLoadStatus(LoadStatus v);
    bool isWaitForShowing() const { return _isWaitForShowing; }
    bool isInitialized() const { return _isInitialized; }
    AdUnitType unitType() const { return _unitType; }
    std::int32_t counterShow() const { return _counterShow; }
    std::int32_t counterClick() const { return _counterClick; }
    std::int32_t counterShowTotal() const;
    void SetCounterShowTotal(std::int32_t value);
    std::int32_t counterClickTotal() const;
    void SetCounterClickTotal(std::int32_t value);
    std::string GetAdUnitPrefsIdentifier(std::string_view postfix) const;

    virtual void CountersReset(bool isTotal);
    virtual void Initialize(bool GDPRConsent, AdNetworksManager* caller);
    virtual void Show();
    virtual void _ShowAds() = 0;
    virtual void _AdsNotShowedHandler() = 0;
    virtual void Show(bool isForced);
    virtual void Dispose();
    virtual void Load();
    virtual void OnLoadingFailed();
    virtual void OnShowFailed();
    virtual void OnLoaded();
    virtual void _OnClosed();
    virtual void _OnAdsShowTrigger();

    bool IsLoaded() const;
    AdUnit* GetDefaultUnitSameType() const;
    Routine WaitInitAndLoad(std::function<void()> a);
    void Log(std::string_view message) const;

protected:
    // Ads are off for interstitials only (the stored TANDEM_ADS_ENABLED switch is not 1).
    bool AdsDisabledForThisUnit() const;
    // A click reported by the SDK: counted for the run and in the stored total.
    void CountClick();

    std::string _unitName;
    AdUnitType _unitType = AdUnitType::none;
    CallerContainer c;
    bool GDPRConsent = false;
    bool _isInitialized = false;
    std::int32_t _counterShow = 0;
    std::int32_t _counterClick = 0;
    LoadStatus _loadStatus = LoadStatus::none;
    bool _isNeedToShow = false;
    float _timeShowWait = 0;
    bool _isWaitForShowing = false;
};
