#pragma once
// The three unit classes the ads settings hold: each turns its format's load and show decisions into
// requests to the ad network's client library and the network's per-unit events into state changes.
// A unit acts on an event when the event's identifier contains its own (the rewarded click excepted).
#include <string_view>
#include <vector>

#include "ads/AdUnitKinds.h"
#include "platform/engine/Event.h"

class AdsSdk;
enum class BannerPosition;

// Subscriptions made at initialisation and removed at dispose.
class SdkSubscriptions {
public:
    SdkSubscriptions() = default;
    // A copied unit has subscribed nothing yet.
    SdkSubscriptions(const SdkSubscriptions&) {}
    SdkSubscriptions& operator=(const SdkSubscriptions&) { return *this; }
    ~SdkSubscriptions() { Clear(); }

    template <class... Args, class F>
    void Add(Event<Args...>& event, F handler) {
        _remove.push_back([&event, id = event += std::move(handler)] { event -= id; });
    }
    void Clear();

private:
    std::vector<std::function<void()>> _remove;
};

class MaxAdsBannerUnit : public BannerAdUnit {
public:
    bool isInitialized = false;

    BannerPosition position() const;

    void Initialize(bool GDPRConsent, AdNetworksManager* caller) override;
    void Load() override;
    void _ShowAds() override;
    void Hide() override;
    void _AdsNotShowedHandler() override;
    void Dispose() override;

private:
    void _BannerCreate();
    void _BannerDestroy();
    bool Concerns(std::string_view adUnitId) const;

    bool _isBannerCreated = false;
    SdkSubscriptions _subscriptions;
};

class MaxAdsInterstitialAdUnit : public InterstitialAdUnit {
public:
    float tstamp = 0;

    void Initialize(bool GDPRConsent, AdNetworksManager* caller) override;
    void Load() override;
    void _ShowAds() override;
    void _AdsNotShowedHandler() override;
    void Dispose() override;

private:
    bool Concerns(std::string_view adUnitId) const;
    void OnHidden();

    SdkSubscriptions _subscriptions;
};

class MaxAdsRewardedAdUnit : public RewardedAdUnit {
public:
    using RewardedAdUnit::Show;

    void Initialize(bool GDPRConsent, AdNetworksManager* caller) override;
    void Load() override;
    void Show(std::function<void(bool)> onRewardVideoWatched, bool isForced) override;
    void _ShowAds() override;
    void _AdsNotShowedHandler() override;
    void Dispose() override;

private:
    bool Concerns(std::string_view adUnitId) const;
    void OnDisplayFailed(int code);

    SdkSubscriptions _subscriptions;
};
