#pragma once
// The ad network's client library: house ads (the game promoting its own levels and colour schemes), served
// from a feed of creatives, loaded per ad unit and shown in the game's own interface.
//
//   AdsSdk& sdk = AdsSdk::Get();
//   sdk.interstitial.onAdLoaded += [](std::string_view adUnitId) { ... };
//   sdk.SetHasUserConsent(true);
//   sdk.InitializeSdk();                      // onSdkInitialized follows
//   sdk.LoadInterstitial("inter_main");       // onAdLoaded or onAdLoadFailed follows
//   sdk.ShowInterstitial("inter_main", "level_start");
//
// Every operation is asked on the main thread and returns at once; its results arrive as events on the main
// thread, in a later frame (never inside the call). Each event carries the ad-unit identifier it is about;
// failures carry one of the AdErrorCode values. Timers of the network (load latency, the close button, the
// rewarded countdown) run on real time, so they go on while the game clock is frozen.
//
// Where the creatives come from: the feed named by AdsSdkSettings::feedUrl (http, https or file), or, when
// that is empty, the bundled feed file. Each load reads the feed again and takes the next creative of its
// format; impressions and clicks of a feed that came from a server are reported back to it.
//
// One network per engine: Get() makes it for the current engine on first use; it goes with the engine.
//
// Its code: AdsSdk.cpp (the API and events), AdsSdkLoading.cpp, AdsSdkBanners.cpp, AdsSdkFullscreen.cpp and
// AdsSdkDebugger.cpp.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

class Button;
class GameObject;
struct FetchResult;
struct HouseCreative;
class HouseFeedSource;
class AdViews;
struct Sprite;

// Where a banner sits. The values are fixed (callers may store them): TopCenter is 1, BottomCenter is 7.
enum class BannerPosition {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    Centered = 3,
    CenterLeft = 4,
    CenterRight = 5,
    BottomLeft = 6,
    BottomCenter = 7,
    BottomRight = 8
};
std::string_view ToString(BannerPosition position);

enum class AdFormat { Banner, Interstitial, Rewarded };
std::string_view ToString(AdFormat format);

// Whether a consent dialog applies to the user. House ads collect nothing, so ours never asks.
enum class ConsentDialogState { Unknown, Applies, DoesNotApply };
std::string_view ToString(ConsentDialogState state);

struct SdkConfiguration {
    ConsentDialogState consentDialogState = ConsentDialogState::Unknown;
    bool hasUserConsent = false;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

// The codes carried by load and display failures.
struct AdErrorCode {
    static constexpr int NO_FILL = 204;                     // the feed holds no usable creative of the format
    static constexpr int NETWORK_ERROR = -1000;             // the server answered with an error status
    static constexpr int NETWORK_TIMEOUT = -1001;           // the feed or a picture took too long
    static constexpr int NO_NETWORK = -1009;                // the server or file could not be reached
    static constexpr int MALFORMED_FEED = -1100;            // not a feed: bad JSON, wrong shape, or too large
    static constexpr int NOT_INITIALIZED = -4000;           // asked before the network reported initialised
    static constexpr int FULLSCREEN_ALREADY_SHOWING = -23;  // another full-screen ad is on screen
    static constexpr int AD_NOT_READY = -24;                // shown without a loaded ad
    static constexpr int AD_EXPIRED = -25;                  // shown after its ad was kept too long
};
// The code's name ("NO_FILL"), or "UNKNOWN".
std::string_view AdErrorName(int code);

// The network's own configuration. A new network starts from the operator settings (ads.serverUrl,
// ads.sdkKey); the program adds where the bundled feed lies.
struct AdsSdkSettings {
    std::string feedUrl;                // http://, https:// or file://; empty: the bundled feed
    std::string bundledFeedPath;        // the feed shipped with the game (content/ads/house.json)
    std::string sdkKey;                 // the account key: sent to the server, never logged
    float initializeSeconds = 0.2f;     // from InitializeSdk to onSdkInitialized
    float loadSeconds = 0.4f;           // least time from a load request to its result
    float fetchTimeoutSeconds = 10;     // for the feed and each picture; longer is NETWORK_TIMEOUT
    float expirySeconds = 3600;         // a loaded full-screen ad not shown by then fails to display
    float closeButtonSeconds = 3.0f;    // an interstitial's close button appears after this long
    float rewardedCloseSeconds = 2.0f;  // and a rewarded ad's (closing before the end forfeits the reward)
};

// One ad unit as the network sees it; the mediation debugger lists these.
enum class AdUnitState { Idle, Loading, Loaded, Showing, Failed };
std::string_view ToString(AdUnitState state);

struct AdUnitInfo {
    std::string adUnitId;
    AdFormat format = AdFormat::Interstitial;
    AdUnitState state = AdUnitState::Idle;
    std::string creativeId;  // the loaded or showing creative, or empty
    int loads = 0;           // load requests taken
    int fills = 0;           // loads that delivered a creative
    int loadFailures = 0;
    int displays = 0;
    int displayFailures = 0;
    int clicks = 0;
    int rewards = 0;
    int lastError = 0;  // code of the last failure, 0 before any
};

// The full-screen ad on screen, for autoplay and tests: they press its buttons through the pointer
// (at the button's ScreenRect().Center()), like a player.
struct FullscreenAdOnScreen {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    std::string creativeId;
    Button* creative = nullptr;  // pressing the creative opens its address
    Button* close = nullptr;     // null until the close button has appeared
    float secondsToReward = 0;   // rewarded: left to watch; 0 once the reward is granted
    bool rewardGranted = false;
};

class AdsSdk final : public EngineSystem {
public:
    // The scene object holding the network's views; it survives scene loads and may be re-parented.
    static constexpr std::string_view CALLBACKS_OBJECT_NAME = "HouseAdsSdkCallbacks";

    struct BannerEvents {
        Event<std::string_view> onAdLoaded;
        Event<std::string_view, int> onAdLoadFailed;
        Event<std::string_view> onAdClicked;
        Event<std::string_view> onAdExpanded;   // the creative's address opened over the game
        Event<std::string_view> onAdCollapsed;  // and the game is back
    };
    struct FullscreenEvents {
        Event<std::string_view> onAdLoaded;
        Event<std::string_view, int> onAdLoadFailed;
        Event<std::string_view> onAdDisplayed;
        Event<std::string_view, int> onAdDisplayFailed;
        Event<std::string_view> onAdClicked;
        Event<std::string_view> onAdHidden;
    };
    struct RewardedEvents : FullscreenEvents {
        // Raised before onAdHidden, and only when the ad was watched to its end.
        Event<std::string_view, const AdReward&> onAdReceivedReward;
    };

    // The current engine's network.
    static AdsSdk& Get();

    AdsSdk();
    ~AdsSdk() override;

    // Before InitializeSdk; later calls apply to the next loads.
    void Configure(AdsSdkSettings settings);
    const AdsSdkSettings& Settings() const { return _settings; }

    void SetHasUserConsent(bool consent);
    bool HasUserConsent() const { return _hasUserConsent; }
    // onSdkInitialized follows once; asking again does nothing.
    void InitializeSdk();
    bool IsInitialized() const { return _initialized; }
    // An overlay listing every unit with its state and counters, until its close button is pressed.
    void ShowMediationDebugger();

    // A banner loads as soon as it is created and stays hidden until shown; showing it before it has loaded
    // makes it appear when it does.
    void CreateBanner(std::string_view adUnitId, BannerPosition position);
    void SetBannerPlacement(std::string_view adUnitId, std::string_view placement);
    void ShowBanner(std::string_view adUnitId);
    void HideBanner(std::string_view adUnitId);
    void DestroyBanner(std::string_view adUnitId);

    void LoadInterstitial(std::string_view adUnitId);
    void ShowInterstitial(std::string_view adUnitId, std::string_view placement);
    void LoadRewardedAd(std::string_view adUnitId);
    void ShowRewardedAd(std::string_view adUnitId, std::string_view placement);

    Event<const SdkConfiguration&> onSdkInitialized;
    BannerEvents banner;
    FullscreenEvents interstitial;
    RewardedEvents rewarded;

    // Every unit asked for so far, in the order first asked.
    std::vector<AdUnitInfo> Units() const;
    // The full-screen ad on screen, or null.
    const FullscreenAdOnScreen* FullscreenAd() const;
    // The banner of that unit while it is on screen, or null.
    Button* BannerButton(std::string_view adUnitId) const;
    // The debugger's close button while it is open, or null.
    Button* DebuggerCloseButton() const;

    // Pressing a creative opens its address: by default in the browser when a window is open, else only
    // logged. Tests put their own opener here.
    void SetLinkOpener(std::function<void(std::string_view url)> opener);

    // While the app is paused (in the background) nobody watches: a full-screen ad's clock stops.
    void OnApplicationPause(bool paused);

    FrameSlot Slot() const override { return {FramePhase::LateUpdate, 0}; }
    void Run() override;

private:
    struct Unit;
    struct Pending;
    struct Shown;
    struct Debugger;

    Unit& UnitFor(std::string_view adUnitId, AdFormat format);
    Unit* FindUnit(std::string_view adUnitId) const;
    // Runs `action` from the frame step once `seconds` of real time have passed (0: the next frame step).
    void Later(float seconds, std::function<void()> action);
    std::string FeedUrl() const;
    // The account key for a request to `url`: only the ads server itself is given it.
    std::string KeyFor(std::string_view url) const;
    void StartLoad(Unit& unit);
    struct LoadAttempt;
    void OnFeed(std::shared_ptr<LoadAttempt> attempt, FetchResult result);
    // Takes the attempt's next creative whose picture can be had.
    void TryNextCreative(std::shared_ptr<LoadAttempt> attempt);
    void OnPicture(std::shared_ptr<LoadAttempt> attempt, const std::string& url, FetchResult result);
    bool IsCurrent(const LoadAttempt& attempt) const;
    void Report(const HouseCreative& creative, const Unit& unit, std::string_view kind);
    // Each distinct warning once, so that retries do not repeat them.
    void WarnOnce(const std::string& warning);
    void FinishLoad(const std::string& adUnitId, int ticket, double requested, int error,
                    std::shared_ptr<const HouseCreative> creative);
    void UpdateBanner(Unit& unit);
    void ShowFullscreen(std::string_view adUnitId, std::string_view placement, AdFormat format);
    void CloseFullscreen();
    void UpdateFullscreen();
    void ClickCreative(Unit& unit, const HouseCreative& creative);
    void RaiseLoaded(const Unit& unit);
    void RaiseLoadFailed(const Unit& unit, int error);
    void RaiseDisplayFailed(std::string_view adUnitId, AdFormat format, int error);
    FullscreenEvents& EventsOf(AdFormat format);
    void HideMediationDebugger();
    bool IsMediationDebuggerShowing() const;
    std::string DebuggerText() const;
    size_t UnitsDigest() const;
    void UpdateDebugger();
    GameObject& Root();

    AdsSdkSettings _settings;
    bool _hasUserConsent = false;
    bool _initializing = false;
    bool _initialized = false;
    bool _paused = false;
    std::vector<std::unique_ptr<Unit>> _units;
    std::vector<Pending> _pending;
    std::vector<Pending> _running;  // the due ones, taken out while they run
    std::shared_ptr<int> _lifetime = std::make_shared<int>(0);
    std::unique_ptr<HouseFeedSource> _feed;
    std::unique_ptr<AdViews> _views;
    std::unique_ptr<Shown> _shown;
    std::unique_ptr<Debugger> _debugger;
    Ref<GameObject> _root;
    size_t _rotation[3] = {0, 0, 0};  // the next creative of each format
    std::unordered_set<std::string> _warned;
    std::unordered_map<std::string, std::shared_ptr<const Sprite>> _pictures;  // by address
    std::unordered_map<std::string, std::vector<std::shared_ptr<LoadAttempt>>> _pictureWaiters;
    std::function<void(std::string_view)> _openLink;
};
