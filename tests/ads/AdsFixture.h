#pragma once
// A fresh engine with the ad network on the shipped house-ads feed, an in-memory store, a wall clock that
// follows the engine's real time, and the ads layer's process-wide state as at start. Units under test are
// probes (their show and give-up handlers only count) or the real network-bound units of an ads manager.
#include <chrono>
#include <filesystem>
#include <string>

#include "ads/AdNetworksManager.h"
#include "ads/AdsIntervals.h"
#include "ads/LoadingScreenPopup.h"
#include "ads/Placements.h"
#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/sdk/ads/AdsSdk.h"
#include "platform/ui/Button.h"
#include "support/EngineTest.h"
#include "support/InMemorySettings.h"
#include "support/ShippedContent.h"

class ProbeUnit : public AdUnitDelayed {
public:
    explicit ProbeUnit(AdUnitType type = AdUnitType::interstitial, std::string id = "probe") {
        _unitType = type;
        _unitName = "probe";
        _name = "p";
        identifier = std::move(id);
    }
    void _ShowAds() override {
        ++shows;
        _OnAdsShowTrigger();
    }
    void _AdsNotShowedHandler() override { ++notShowed; }
    // A close reported by the network, straight to the base reaction.
    void Close() { AdUnit::_OnClosed(); }

    int shows = 0;
    int notShowed = 0;
};

class AdsFixture : public EngineTest {
protected:
    static constexpr const char* BANNER_ID = "house-banner-main";
    static constexpr const char* INTERSTITIAL_ID = "house-interstitial-main";
    static constexpr const char* REWARDED_ID = "house-rewarded-main";

    AdsFixture() {
        Debug::SetStderrEnabled(false);
        const auto start = WallClock::TimePoint(std::chrono::hours(24 * 365 * 50));
        WallClock::FollowFrames(start);
        AdsIntervals::isInitied = false;
        IntervalsSettings::SetIsShowedOnce(false);
        Placements::Clear();
        AdNetworksManager::SetIsLogging(true);
        AdsSdkSettings network;
        network.bundledFeedPath = (ShippedContentDir() / "ads" / "house.json").string();
        network.initializeSeconds = 0.2f;
        network.loadSeconds = 0.1f;
        network.closeButtonSeconds = 0.5f;
        network.rewardedCloseSeconds = 0.5f;
        AdsSdk::Get().Configure(network);
        AdsSdk::Get().SetLinkOpener([](std::string_view) {});
    }
    ~AdsFixture() override {
        WallClock::Reset();
        Debug::SetStderrEnabled(true);
    }

    static AdNetworksManager::Settings Units(bool autoInitialize = true) {
        AdNetworksManager::Settings s;
        s.autoInitialize = autoInitialize;
        s.isShowBannerOverlayAlways = false;
        AdsSettings& a = s.settingsDefault;
        a._bannerUnits._adUnit.identifier = BANNER_ID;
        a._bannerUnits._adUnit._name = "main";
        a._interstitialUnits._adUnit.identifier = INTERSTITIAL_ID;
        a._interstitialUnits._adUnit._name = "main";
        a._rewardedVideoUnits._adUnit.identifier = REWARDED_ID;
        a._rewardedVideoUnits._adUnit._name = "main";
        return s;
    }

    // The manager's object is built switched off, so its creation sees the settings.
    AdNetworksManager& MakeManager(AdNetworksManager::Settings settings) {
        GameObject* object = GameObject::Create("AdNetworksManager");
        object->SetActive(false);
        auto* made = object->AddComponent<AdNetworksManager>();
        made->settings = std::move(settings);
        object->SetActive(true);
        manager = made;
        return *made;
    }

    // Steps until the manager reports initialised and every unit with an identifier has loaded.
    AdNetworksManager& ReadyManager(AdNetworksManager::Settings settings = Units()) {
        AdNetworksManager& made = MakeManager(std::move(settings));
        for (int frame = 0; frame < 600 && !AllLoaded(); ++frame) Frames(1);
        EXPECT_TRUE(AllLoaded()) << "the units did not load within 10 s";
        return made;
    }

    bool AllLoaded() const {
        if (manager == nullptr || !manager->IsInitialized) return false;
        bool loaded = true;
        auto check = [&](const AdUnit& unit) {
            if (!unit.identifier.empty()) loaded = loaded && unit.loadStatus() == LoadStatus::loaded;
        };
        AdsSettings& a = manager->settings.settingsDefault;
        a._bannerUnits.ForEach(check);
        a._interstitialUnits.ForEach(check);
        a._rewardedVideoUnits.ForEach(check);
        return loaded;
    }

    void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }

    // Steps until the network has a full-screen ad on screen with its close button, at most 10 s.
    const FullscreenAdOnScreen* AdWithCloseButton() {
        for (int frame = 0; frame < 600; ++frame) {
            const FullscreenAdOnScreen* ad = AdsSdk::Get().FullscreenAd();
            if (ad != nullptr && ad->close != nullptr) return ad;
            Frames(1);
        }
        return nullptr;
    }
    // As a player's press on the close button does.
    void PressClose() {
        const FullscreenAdOnScreen* ad = AdWithCloseButton();
        ASSERT_NE(ad, nullptr) << "no full-screen ad with a close button came";
        ad->close->onClick.Invoke();
    }

    InMemorySettings store;
    AdNetworksManager* manager = nullptr;
};
