/*
 * Builds feed JSON and drives the ad network through whole engine frames, without a server. The
 * fixture's constructor writes a picture and a feed to disk, configures the network with the
 * feed's URL and hooks recorders to its events. A test then calls Initialize, loads or shows ads,
 * and compares `events` and `opened`. Waits are counted in frames, sixty to the second, so they do
 * not depend on the machine's speed.
 */
#pragma once
// A fresh network per test, reading a feed written into a temporary folder, with every event it raises
// recorded as one line ("interstitial loaded inter", "rewarded displayFailed rew -24").
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestPictures.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/sdk/ads/AdsSdk.h"
#include "platform/sdk/ads/HouseFeedSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

// The parts are joined without escaping, so an id or format must hold no quotes or backslashes.
// The click URL ends in the id, so an opened link tells which creative was tapped.
inline std::string Creative(std::string_view id, std::string_view format, float seconds = 5) {
    return R"({"id": ")" + std::string(id) + R"(", "format": ")" + std::string(format) +
           R"(", "title": "T", "text": "x", "picture": "p.png", "clickUrl": "https://example.com/)" +
           std::string(id) + R"(", "seconds": )" + std::to_string(seconds) + "}";
}

inline std::string Feed(const std::vector<std::string>& creatives) {
    std::string text = R"({"creatives": [)";
    // The comma goes before each entry but the first; an empty list gives an empty array, which is
    // still valid JSON.
    for (size_t i = 0; i < creatives.size(); ++i) text += (i ? "," : "") + creatives[i];
    return text + "]}";
}

class AdsSdkTest : public EngineTest {
protected:
    // The base fixture is built first, so its engine exists when the network is asked for.
    AdsSdkTest() : pointer(ScriptedPointer::Install()), sdk(AdsSdk::Get()), folder(temp.path) {
        // The feed names the picture by its bare file name, so both must lie in the same folder
        // and the URL returned here is not needed.
        WriteFeed(PngBytes(8, 8, 0xff0000, 0x0000ff), "p.png");
        settings.feedUrl =
            WriteFeed(Feed({Creative("inter-a", "interstitial"), Creative("inter-b", "interstitial"),
                            Creative("rew-a", "rewarded", 3), Creative("ban-a", "banner")}));
        settings.loadSeconds = 0.25f;
        sdk.Configure(settings);
        // Links are collected in `opened` instead of being handed to a browser.
        sdk.SetLinkOpener([this](std::string_view url) { opened.emplace_back(url); });
        Record();
    }
    std::string WriteFeed(const std::string& text, const std::string& name = "feed.json") {
        // Binary mode keeps PNG bytes unchanged on every platform. The temporary stream closes at
        // the end of this statement, so the file is complete before its URL is returned.
        std::ofstream(folder / name, std::ios::binary) << text;
        return HouseFeedSource::FileUrl((folder / name).string());
    }

    void UseFeed(const std::string& url) {
        settings.feedUrl = url;
        sdk.Configure(settings);
    }

    // Rounds up and adds one frame, so a delay ending exactly on a frame has passed: 0.25 s is 15
    // frames and runs 16.
    void Seconds(float seconds) { Frames(static_cast<int>(std::ceil(seconds * 60.0f)) + 1); }

    void Initialize() {
        sdk.InitializeSdk();
        Seconds(settings.initializeSeconds);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(sdk.IsInitialized());
        // Drops the line for the initialization, so tests compare only what they cause themselves.
        events.clear();
    }

    // Loads the unit and waits for the answer.
    void Load(AdFormat format, const std::string& adUnitId) {
        // A banner matches neither line, so for that format this only waits.
        if (format == AdFormat::Interstitial) sdk.LoadInterstitial(adUnitId);
        if (format == AdFormat::Rewarded) sdk.LoadRewardedAd(adUnitId);
        Seconds(settings.loadSeconds);
    }

    // The network's state of that unit; Idle for one it never heard of.
    AdUnitState State(const std::string& adUnitId) const {
        for (const AdUnitInfo& unit : sdk.Units())
            if (unit.adUnitId == adUnitId) return unit.state;
        return AdUnitState::Idle;
    }

    // A tap on the button's centre through the pointer, like a player's.
    void Tap(const Button* button) {
        ASSERT_NE(button, nullptr);
        Vector2 at = button->gameObject().GetComponent<RectTransform>()->ScreenRect().Center();
        pointer.Press(at).Release();
        Frames(2);
    }

    // Matches a whole line anywhere in the record; where order or repeats matter, compare `events`
    // itself.
    bool Saw(const std::string& line) const {
        return std::find(events.begin(), events.end(), line) != events.end();
    }

    // Must stay above `folder`, which is initialized from it: members are built in the order they
    // are declared.
    TempDir temp;
    ScriptedPointer& pointer;
    AdsSdk& sdk;
    std::filesystem::path folder;
    AdsSdkSettings settings;
    std::vector<std::string> events;
    std::vector<std::string> opened;

private:
    void Record() {
        auto add = [this](std::string line) { events.push_back(std::move(line)); };
        // Makes a handler for events that carry only an id: "banner loaded" and "ban" are recorded
        // as "banner loaded ban". Everything is captured by value because the handlers outlive
        // this function.
        auto plain = [add](std::string prefix) {
            return [add, prefix](std::string_view id) { add(prefix + " " + std::string(id)); };
        };
        auto coded = [add](std::string prefix) {
            return [add, prefix](std::string_view id, int code) {
                add(prefix + " " + std::string(id) + " " + std::to_string(code));
            };
        };
        sdk.onSdkInitialized += [add](const SdkConfiguration&) { add("initialized"); };
        sdk.banner.onAdLoaded += plain("banner loaded");
        sdk.banner.onAdLoadFailed += coded("banner loadFailed");
        sdk.banner.onAdClicked += plain("banner clicked");
        sdk.banner.onAdExpanded += plain("banner expanded");
        sdk.banner.onAdCollapsed += plain("banner collapsed");
        // In this loop `events` is the network's event set and hides the member of that name;
        // `add` was made earlier and still writes to the member.
        for (auto [name, events] :
             {std::pair<std::string, AdsSdk::FullscreenEvents*>{"interstitial", &sdk.interstitial},
              {"rewarded", &sdk.rewarded}}) {
            events->onAdLoaded += plain(name + " loaded");
            events->onAdLoadFailed += coded(name + " loadFailed");
            events->onAdDisplayed += plain(name + " displayed");
            events->onAdDisplayFailed += coded(name + " displayFailed");
            events->onAdClicked += plain(name + " clicked");
            events->onAdHidden += plain(name + " hidden");
        }
        // Only rewarded ads have this event, so it stays outside the shared loop. The reward's
        // contents are not recorded.
        sdk.rewarded.onAdReceivedReward +=
            [add](std::string_view id, const AdReward&) { add("rewarded reward " + std::string(id)); };
    }
};
