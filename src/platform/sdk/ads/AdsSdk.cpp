// The ad network's API and events: its units and settings, and the actions and events it runs on the main
// thread.
#include "platform/sdk/ads/AdsSdk.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

#include "platform/device/OperatorSettings.h"
#include "platform/engine/GameObject.h"
#include "platform/sdk/ads/AdViews.h"
#include "platform/sdk/ads/AdsSdkParts.h"
#include "platform/sdk/ads/HouseFeed.h"
#include "platform/sdk/ads/HouseFeedSource.h"

using AdsSdkParts::Log;
using AdsSdkParts::LogWarning;
using AdsSdkParts::Now;

namespace {

// Banners that were clicked come back to the game after this long.
constexpr float COLLAPSE_SECONDS = 0.5f;

// The component on the network's scene object: it hears what only components hear.
class HouseAdsCallbacks final : public Copyable<HouseAdsCallbacks> {
public:
    // The engine tells components about pauses, so this passes them on to the network, which stops
    // counting watched time.
    void OnApplicationPause(bool paused) override { AdsSdk::Get().OnApplicationPause(paused); }
};

// The link is always logged, but handed to the browser only while SDL's video is running, so a run
// without it opens nothing. The copy to a string supplies the closing zero that SDL needs and a
// string_view may lack.
void OpenInBrowser(std::string_view url) {
    Log("opening " + std::string(url));
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_OpenURL(std::string(url).c_str()) != 0)
        LogWarning("the browser did not open: " + std::string(SDL_GetError()));
}

}  // namespace

// The switches here have no default, so a compiler that checks them can point out a new enumerator
// without a name. The return after the switch serves values outside the enum.
std::string_view ToString(BannerPosition position) {
    switch (position) {
        case BannerPosition::TopLeft:
            return "TopLeft";
        case BannerPosition::TopCenter:
            return "TopCenter";
        case BannerPosition::TopRight:
            return "TopRight";
        case BannerPosition::Centered:
            return "Centered";
        case BannerPosition::CenterLeft:
            return "CenterLeft";
        case BannerPosition::CenterRight:
            return "CenterRight";
        case BannerPosition::BottomLeft:
            return "BottomLeft";
        case BannerPosition::BottomCenter:
            return "BottomCenter";
        case BannerPosition::BottomRight:
            return "BottomRight";
    }
    return "Unknown";
}

std::string_view ToString(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
    }
    return "unknown";
}

std::string_view ToString(ConsentDialogState state) {
    switch (state) {
        case ConsentDialogState::Unknown:
            return "Unknown";
        case ConsentDialogState::Applies:
            return "Applies";
        case ConsentDialogState::DoesNotApply:
            return "DoesNotApply";
    }
    return "Unknown";
}

std::string_view ToString(AdUnitState state) {
    switch (state) {
        case AdUnitState::Idle:
            return "Idle";
        case AdUnitState::Loading:
            return "Loading";
        case AdUnitState::Loaded:
            return "Loaded";
        case AdUnitState::Showing:
            return "Showing";
        case AdUnitState::Failed:
            return "Failed";
    }
    return "Unknown";
}

// Takes a plain int, so a code that is not listed is possible and comes out as "UNKNOWN".
std::string_view AdErrorName(int code) {
    switch (code) {
        case AdErrorCode::NO_FILL:
            return "NO_FILL";
        case AdErrorCode::NETWORK_ERROR:
            return "NETWORK_ERROR";
        case AdErrorCode::NETWORK_TIMEOUT:
            return "NETWORK_TIMEOUT";
        case AdErrorCode::NO_NETWORK:
            return "NO_NETWORK";
        case AdErrorCode::MALFORMED_FEED:
            return "MALFORMED_FEED";
        case AdErrorCode::NOT_INITIALIZED:
            return "NOT_INITIALIZED";
        case AdErrorCode::FULLSCREEN_ALREADY_SHOWING:
            return "FULLSCREEN_ALREADY_SHOWING";
        case AdErrorCode::AD_NOT_READY:
            return "AD_NOT_READY";
        case AdErrorCode::AD_EXPIRED:
            return "AD_EXPIRED";
    }
    return "UNKNOWN";
}

AdsSdk& AdsSdk::Get() {
    return Engine::Current().System<AdsSdk>();
}

AdsSdk::AdsSdk()
    // Answers of the HTTP client may outlive this network (they are delivered by whichever engine runs
    // next); they find it gone through the weak reference and are dropped.
    : _feed(std::make_unique<HouseFeedSource>(
          [this, alive = std::weak_ptr<int>(_lifetime)](std::function<void()> action) {
              // The check has to come before this is touched. Later puts the answer in the queue,
              // so it is handled in Run and not inside the client's callback. _lifetime must be
              // initialised before _feed, because the weak reference is taken while _feed is being
              // built.
              if (!alive.expired()) Later(0, std::move(action));
          })),
      _views(std::make_unique<AdViews>()),
      _openLink(OpenInBrowser) {
    // Room for 16 actions in each list before a push has to allocate; more than that just makes
    // them grow.
    _pending.reserve(16);
    _running.reserve(16);
    const OperatorSettings& operatorSettings = OperatorSettings::Current();
    _settings.feedUrl = operatorSettings.adsServerUrl;
    _settings.sdkKey = operatorSettings.adsSdkKey;
}

// Defined here because deleting the feed source and the views needs their complete types.
AdsSdk::~AdsSdk() = default;

// Replaces all settings, including the feed address and key the constructor took from the operator
// settings, so a caller must fill those in again to keep them. Call it before InitializeSdk, which
// reads the address and the delay.
void AdsSdk::Configure(AdsSdkSettings settings) {
    _settings = std::move(settings);
}

void AdsSdk::SetHasUserConsent(bool consent) {
    _hasUserConsent = consent;
}

// An empty opener is allowed: clicks are then counted and reported but open nothing.
void AdsSdk::SetLinkOpener(std::function<void(std::string_view)> opener) {
    _openLink = std::move(opener);
}

// The action never runs inside this call, even for 0 or negative seconds; it waits for a Run that
// finds it due. Actions due in the same Run go in the order they were queued, not by due time.
void AdsSdk::Later(float seconds, std::function<void()> action) {
    _pending.push_back({Now() + std::max(0.0f, seconds), std::move(action)});
}

void AdsSdk::InitializeSdk() {
    // A repeated call does nothing, so onSdkInitialized is not queued twice.
    if (_initializing || _initialized) return;
    _initializing = true;
    if (_settings.feedUrl.empty())
        Log("no ads server is set: the bundled house ads are served");
    else if (_settings.sdkKey.empty())
        LogWarning("an ads server is set but no account key (ads.sdkKey)");
    // Consent is read when the action runs, so a value set after this call but before the event
    // still reaches the listeners.
    Later(_settings.initializeSeconds, [this] {
        _initialized = true;
        Log("initialised");
        onSdkInitialized.Invoke(SdkConfiguration{ConsentDialogState::DoesNotApply, _hasUserConsent});
    });
}

AdsSdk::Unit* AdsSdk::FindUnit(std::string_view adUnitId) const {
    for (const auto& unit : _units)
        if (unit->info.adUnitId == adUnitId) return unit.get();
    return nullptr;
}

// Finds the unit or makes it. Units are held by pointer, so the returned reference stays good when
// the list grows. On a change of format the unit's counters are not reset here.
AdsSdk::Unit& AdsSdk::UnitFor(std::string_view adUnitId, AdFormat format) {
    Unit* unit = FindUnit(adUnitId);
    if (unit == nullptr) {
        _units.push_back(std::make_unique<Unit>());
        unit = _units.back().get();
        unit->info.adUnitId = adUnitId;
        unit->info.format = format;
    } else if (unit->info.format != format) {
        // An identifier belongs to one format; asking it for another starts it over in that one.
        LogWarning("ad unit " + std::string(adUnitId) + " was " + std::string(ToString(unit->info.format)) +
                   ", now " + std::string(ToString(format)));
        DestroyBanner(adUnitId);
        ++unit->ticket;
        unit->info.format = format;
        unit->info.state = AdUnitState::Idle;
        unit->creative.reset();
    }
    return *unit;
}

// Anything but Rewarded gets the interstitial events, banners too, so callers that may hold a
// banner must branch off before this.
AdsSdk::FullscreenEvents& AdsSdk::EventsOf(AdFormat format) {
    return format == AdFormat::Rewarded ? static_cast<FullscreenEvents&>(rewarded) : interstitial;
}

void AdsSdk::RaiseLoaded(const Unit& unit) {
    // Copied first, as a handler may call back into the network and change the unit. The handlers
    // run at once, inside this call.
    std::string id = unit.info.adUnitId;
    if (unit.info.format == AdFormat::Banner)
        banner.onAdLoaded.Invoke(id);
    else
        EventsOf(unit.info.format).onAdLoaded.Invoke(id);
}

void AdsSdk::RaiseLoadFailed(const Unit& unit, int error) {
    std::string id = unit.info.adUnitId;
    if (unit.info.format == AdFormat::Banner)
        banner.onAdLoadFailed.Invoke(id, error);
    else
        EventsOf(unit.info.format).onAdLoadFailed.Invoke(id, error);
}

// The format is passed in because the unit may not exist; the event is raised even then. Counters
// change at once, but the event waits for a later Run, so the caller gets control back before its
// handler is called.
void AdsSdk::RaiseDisplayFailed(std::string_view adUnitId, AdFormat format, int error) {
    if (Unit* unit = FindUnit(adUnitId)) {
        ++unit->info.displayFailures;
        unit->info.lastError = error;
    }
    Later(0, [this, id = std::string(adUnitId), format, error] {
        EventsOf(format).onAdDisplayFailed.Invoke(id, error);
    });
}


void AdsSdk::ClickCreative(Unit& unit, const HouseCreative& creative) {
    ++unit.info.clicks;
    Report(creative, unit, "click");
    if (_openLink) _openLink(creative.clickUrl);
    std::string id = unit.info.adUnitId;
    AdFormat format = unit.info.format;
    if (format != AdFormat::Banner) {
        Later(0, [this, id, format] { EventsOf(format).onAdClicked.Invoke(id); });
        return;
    }
    Later(0, [this, id] {
        banner.onAdClicked.Invoke(id);
        banner.onAdExpanded.Invoke(id);
    });
    Later(COLLAPSE_SECONDS, [this, id] { banner.onAdCollapsed.Invoke(id); });
}

// Returns copies, so the list does not follow later changes.
std::vector<AdUnitInfo> AdsSdk::Units() const {
    std::vector<AdUnitInfo> units;
    for (const auto& unit : _units) units.push_back(unit->info);
    return units;
}

// Made on first use, and made again if the object has since been destroyed. It is kept across
// scene loads, since the pause callback depends on it.
GameObject& AdsSdk::Root() {
    if (GameObject* root = _root.Get()) return *root;
    GameObject* root = GameObject::Create(std::string(CALLBACKS_OBJECT_NAME));
    root->DontDestroyOnLoad();
    root->AddComponent<HouseAdsCallbacks>();
    _root = root;
    return *root;
}

void AdsSdk::OnApplicationPause(bool paused) {
    _paused = paused;
}

void AdsSdk::Run() {
    // Due actions are taken out first: they may ask for more.
    double now = Now();
    size_t kept = 0;
    // Sorts the queue in one pass, keeping the order on both sides: with due times 1, 9, 2 and now
    // at 5, the first and third move to _running, 9 slides to the front and kept ends at 1.
    for (Pending& pending : _pending) {
        if (pending.due <= now)
            _running.push_back(std::move(pending));
        else if (&_pending[kept++] != &pending)
            _pending[kept - 1] = std::move(pending);
    }
    _pending.resize(kept);
    // Actions may call Later safely for this loop, as that adds to _pending and not to _running;
    // what they add waits for the next Run, even with 0 seconds.
    for (Pending& pending : _running) pending.action();
    _running.clear();
    // A long frame (the window was dragged, the machine slept) counts as the longest frame the engine has.
    if (_shown && !_paused)
        _shown->watched += std::min(static_cast<float>(Engine::Current().Clock().unscaledDeltaTime),
                                    static_cast<float>(Engine::MAX_DELTA));
    // These come last, so they see what the actions changed and a watched time that includes this
    // frame. They run while paused too.
    UpdateFullscreen();
    UpdateDebugger();
}
