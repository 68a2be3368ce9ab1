#pragma once
// The three ad formats over the unit base: the full-screen base that can put the ad-break screen in front
// of its ad, banners with a position and hiding, interstitials with pacing and a closed callback run on the
// main thread, rewarded ads with the reward result reported to the requester.
//
// Callbacks are std::function objects: pass them as such, since a capture-less lambda would convert to
// bool and pick Show(bool) instead.
#include <cstdint>
#include <functional>

#include "ads/AdUnit.h"
#include "ads/AdsIntervals.h"
#include "ads/AdsLoadingScreenTimings.h"

class AdUnitDelayed : public AdUnit {
public:
    using AdUnit::Show;

    // Authored.
    bool _isShowAdsBreakPopup = false;
    bool _isAdsBreakCustomTimings = false;
    AdsLoadingScreenTimings _adsBreakTimings;

    bool isShowAdBreakPopup() const { return _isShowAdsBreakPopup; }
    // The unit's own countdown timings, or null to use the screen's.
    const AdsLoadingScreenTimings* adsBreakingTimingsCurrent() const {
        return _isAdsBreakCustomTimings ? &_adsBreakTimings : nullptr;
    }

    void Show(bool isForced) override;
    void _OnClosed() override;
};

class BannerAdUnit : public AdUnit {
public:
    enum class Position : std::int32_t { Top = 0, Bottom = 1 };

    // Authored.
    Position adPosition = Position::Bottom;
    bool isShowOnLoad = false;

    void Initialize(bool GDPRConsent, AdNetworksManager* caller) override;
    void _ShowAds() override;
    virtual void Hide();
};

class InterstitialAdUnit : public AdUnitDelayed {
public:
    // Authored.
    IntervalsSettings intervals;

    void Initialize(bool GDPRConsent, AdNetworksManager* caller) override;
    float GetDelayCurrent() { return intervals.DelayCurrent(); }
    bool IsShowAllowed() { return intervals.isAdsAllowed(); }
    bool IsReady() { return IsLoaded() && IsShowAllowed(); }

    void Show() override;
    void Show(bool isForced) override;
    void Show(std::function<void()> onClosed);
    virtual void Show(std::function<void()> onClosed, bool isForced, bool isSkipTimerCheck);
    void _OnAdsShowTrigger() override;
    void _OnClosed() override;

protected:
    std::function<void()> _onClosedCurrent;
    bool _isSkipTimeCheck = false;
};

class RewardedAdUnit : public AdUnitDelayed {
public:
    Event<bool> OnRewardVideoWatched;

    void Initialize(bool GDPRConsent, AdNetworksManager* caller) override;
    void Show() override;
    // Always forced, whatever the caller passes.
    void Show(bool isForced) override;
    virtual void Show(std::function<void(bool)> onRewardVideoWatched, bool isForced);
    void InvokeAndClear(bool isReward);
    void InvokeAndClear();
    void SetOnErrorCallback(std::function<void()> onError) { _onError = std::move(onError); }
    bool IsHasOnErrorCallback() const { return static_cast<bool>(_onError); }
    void _OnError();
    void _OnClosed() override;
    void CountersReset(bool isTotal) override;

    std::int32_t counterReward() const { return _counterReward; }
    std::int32_t counterRewardTotal() const;
    void SetCounterRewardTotal(std::int32_t value);

protected:
    std::function<void(bool)> _onRewardVideoWatchedCurrent;
    bool _isRewarded = false;
    std::int32_t _counterReward = 0;
    std::function<void()> _onError;
};
