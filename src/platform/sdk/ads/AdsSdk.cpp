#include "platform/sdk/ads/AdsSdk.h"

#include <SDL.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/device/OperatorSettings.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/framework/Localization.h"
#include "platform/sdk/ads/AdViews.h"
#include "platform/sdk/ads/HouseFeed.h"
#include "platform/sdk/ads/HouseFeedSource.h"
#include "platform/sdk/ads/HousePicture.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/Text.h"

namespace {

constexpr std::string_view LOG_PREFIX = "House ads: ";
// Banners that were clicked come back to the game after this long.
constexpr float COLLAPSE_SECONDS = 0.5f;
// Decoded pictures kept for later loads; past this many they are all dropped and fetched again.
constexpr size_t MAX_PICTURES = 32;
constexpr size_t MAX_WARNINGS_KEPT = 256;
// Room for any int the rewarded countdown may show.
constexpr size_t MAX_COUNTDOWN_DIGITS = 12;

void Log(std::string_view message) {
    Debug::Log(std::string(LOG_PREFIX) + std::string(message));
}
void LogWarning(std::string_view message) {
    Debug::LogWarning(std::string(LOG_PREFIX) + std::string(message));
}

double Now() {
    return Engine::Current().Clock().realTime;
}

const AdReward HOUSE_REWARD{"house_reward", 1};

// The component on the network's scene object: it hears what only components hear.
class HouseAdsCallbacks final : public Copyable<HouseAdsCallbacks> {
public:
    void OnApplicationPause(bool paused) override { AdsSdk::Get().OnApplicationPause(paused); }
};

void OpenInBrowser(std::string_view url) {
    Log("opening " + std::string(url));
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_OpenURL(std::string(url).c_str()) != 0)
        LogWarning("the browser did not open: " + std::string(SDL_GetError()));
}

}  // namespace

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

struct AdsSdk::Unit {
    AdUnitInfo info;
    int ticket = 0;  // a load answers only while the unit still holds its ticket
    std::shared_ptr<const HouseCreative> creative;  // the loaded ad
    double loadedAt = 0;                            // real time
    std::string placement;
    BannerPosition position = BannerPosition::BottomCenter;
    bool bannerCreated = false;
    bool bannerWanted = false;  // shown: on screen as soon as it has an ad
    std::shared_ptr<const HouseCreative> bannerShowing;
    BannerView bannerView;
    Ref<GameObject> bannerRoot;
};

struct AdsSdk::Pending {
    double due;
    std::function<void()> action;
};

struct AdsSdk::Shown {
    FullscreenAdOnScreen ad;
    FullscreenView view;
    Ref<GameObject> root;
    std::shared_ptr<const HouseCreative> creative;
    float watched = 0;        // seconds on screen while the app was not paused
    int countdownShown = -1;  // the whole seconds the countdown says
    std::string rewardIn;     // the countdown's word, "Reward in {0} s" in English
    std::string countdownLine;
};

struct AdsSdk::Debugger {
    DebuggerView view;
    Ref<GameObject> root;
    size_t digest = 0;  // of the units the list shows
};

AdsSdk& AdsSdk::Get() {
    return Engine::Current().System<AdsSdk>();
}

AdsSdk::AdsSdk()
    // Answers of the HTTP client may outlive this network (they are delivered by whichever engine runs
    // next); they find it gone through the weak reference and are dropped.
    : _feed(std::make_unique<HouseFeedSource>(
          [this, alive = std::weak_ptr<int>(_lifetime)](std::function<void()> action) {
              if (!alive.expired()) Later(0, std::move(action));
          })),
      _views(std::make_unique<AdViews>()),
      _openLink(OpenInBrowser) {
    _pending.reserve(16);
    _running.reserve(16);
    const OperatorSettings& operatorSettings = OperatorSettings::Current();
    _settings.feedUrl = operatorSettings.adsServerUrl;
    _settings.sdkKey = operatorSettings.adsSdkKey;
}

AdsSdk::~AdsSdk() = default;

void AdsSdk::Configure(AdsSdkSettings settings) {
    _settings = std::move(settings);
}

void AdsSdk::SetHasUserConsent(bool consent) {
    _hasUserConsent = consent;
}

void AdsSdk::SetLinkOpener(std::function<void(std::string_view)> opener) {
    _openLink = std::move(opener);
}

void AdsSdk::Later(float seconds, std::function<void()> action) {
    _pending.push_back({Now() + std::max(0.0f, seconds), std::move(action)});
}

void AdsSdk::InitializeSdk() {
    if (_initializing || _initialized) return;
    _initializing = true;
    if (_settings.feedUrl.empty())
        Log("no ads server is set: the bundled house ads are served");
    else if (_settings.sdkKey.empty())
        LogWarning("an ads server is set but no account key (ads.sdkKey)");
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

AdsSdk::FullscreenEvents& AdsSdk::EventsOf(AdFormat format) {
    return format == AdFormat::Rewarded ? static_cast<FullscreenEvents&>(rewarded) : interstitial;
}

void AdsSdk::RaiseLoaded(const Unit& unit) {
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

void AdsSdk::RaiseDisplayFailed(std::string_view adUnitId, AdFormat format, int error) {
    if (Unit* unit = FindUnit(adUnitId)) {
        ++unit->info.displayFailures;
        unit->info.lastError = error;
    }
    Later(0, [this, id = std::string(adUnitId), format, error] {
        EventsOf(format).onAdDisplayFailed.Invoke(id, error);
    });
}

std::string AdsSdk::FeedUrl() const {
    if (!_settings.feedUrl.empty()) return _settings.feedUrl;
    if (!_settings.bundledFeedPath.empty()) return HouseFeedSource::FileUrl(_settings.bundledFeedPath);
    return {};
}

struct AdsSdk::LoadAttempt {
    std::string adUnitId;
    int ticket = 0;
    double requested = 0;
    std::string feedUrl;
    std::vector<HouseCreative> candidates;  // in the order they are tried
    size_t next = 0;
};

void AdsSdk::StartLoad(Unit& unit) {
    AdUnitInfo& info = unit.info;
    if (info.state == AdUnitState::Loading) return;  // the load under way answers for this one too
    ++info.loads;
    if (!_initialized) {
        FinishLoad(info.adUnitId, unit.ticket, Now(), AdErrorCode::NOT_INITIALIZED, nullptr);
        return;
    }
    if (info.state == AdUnitState::Loaded) {
        Later(0, [this, id = info.adUnitId] {
            if (Unit* loaded = FindUnit(id); loaded && loaded->info.state == AdUnitState::Loaded)
                RaiseLoaded(*loaded);
        });
        return;
    }
    info.state = AdUnitState::Loading;
    auto attempt = std::make_shared<LoadAttempt>();
    attempt->adUnitId = info.adUnitId;
    attempt->ticket = ++unit.ticket;
    attempt->requested = Now();
    attempt->feedUrl = FeedUrl();
    if (attempt->feedUrl.empty()) {
        WarnOnce("no feed is configured");
        FinishLoad(info.adUnitId, attempt->ticket, attempt->requested, AdErrorCode::NO_FILL, nullptr);
        return;
    }
    FetchRequest request{attempt->feedUrl, HouseFeed::MAX_BYTES, _settings.fetchTimeoutSeconds,
                         _settings.sdkKey};
    _feed->Fetch(std::move(request),
                 [this, attempt](FetchResult result) { OnFeed(attempt, std::move(result)); });
}

bool AdsSdk::IsCurrent(const LoadAttempt& attempt) const {
    Unit* unit = FindUnit(attempt.adUnitId);
    return unit != nullptr && unit->ticket == attempt.ticket;
}

void AdsSdk::WarnOnce(const std::string& warning) {
    // A feed that keeps changing could make warnings without end: the memory of them is bounded.
    if (_warned.size() >= MAX_WARNINGS_KEPT) _warned.clear();
    if (_warned.insert(warning).second) LogWarning(warning);
}

void AdsSdk::OnFeed(std::shared_ptr<LoadAttempt> attempt, FetchResult result) {
    if (!IsCurrent(*attempt)) return;
    if (result.error != 0) {
        WarnOnce("the feed from " + attempt->feedUrl + " did not come: " + result.reason);
        FinishLoad(attempt->adUnitId, attempt->ticket, attempt->requested, result.error, nullptr);
        return;
    }
    HouseFeedParse parse = ParseHouseFeed(result.body);
    if (!parse.feed) {
        WarnOnce("the feed from " + attempt->feedUrl + " is refused: " + parse.error);
        FinishLoad(attempt->adUnitId, attempt->ticket, attempt->requested, AdErrorCode::MALFORMED_FEED,
                   nullptr);
        return;
    }
    for (const std::string& warning : parse.warnings) WarnOnce(attempt->feedUrl + ": " + warning);
    AdFormat format = FindUnit(attempt->adUnitId)->info.format;
    std::vector<HouseCreative> ofFormat;
    for (HouseCreative& creative : parse.feed->creatives)
        if (creative.format == format) ofFormat.push_back(std::move(creative));
    // Each load starts one further along, so that ads take turns.
    size_t first = ofFormat.empty() ? 0 : _rotation[static_cast<int>(format)]++ % ofFormat.size();
    for (size_t i = 0; i < ofFormat.size(); ++i)
        attempt->candidates.push_back(std::move(ofFormat[(first + i) % ofFormat.size()]));
    TryNextCreative(std::move(attempt));
}

void AdsSdk::TryNextCreative(std::shared_ptr<LoadAttempt> attempt) {
    if (!IsCurrent(*attempt)) return;
    if (attempt->next == attempt->candidates.size()) {
        // The feed came, but none of its creatives of the format can be shown.
        FinishLoad(attempt->adUnitId, attempt->ticket, attempt->requested, AdErrorCode::NO_FILL, nullptr);
        return;
    }
    HouseCreative& creative = attempt->candidates[attempt->next];
    std::string url = HouseFeedSource::Resolve(attempt->feedUrl, creative.picture);
    // A server's feed shows the server's pictures; only a file's feed may name files.
    bool sameKind = HouseFeedSource::IsHttpUrl(url)
                        ? HouseFeedSource::IsHttpUrl(attempt->feedUrl)
                        : HouseFeedSource::IsFileUrl(url) && HouseFeedSource::IsFileUrl(attempt->feedUrl);
    if (!sameKind) {
        WarnOnce("creative \"" + creative.id + "\" skipped: its picture " + url +
                 " is not where its feed is");
        ++attempt->next;
        TryNextCreative(std::move(attempt));
        return;
    }
    if (auto cached = _pictures.find(url); cached != _pictures.end()) {
        OnPicture(std::move(attempt), url, FetchResult{});
        return;
    }
    // Loads that want the same picture at once share one fetch.
    auto [waiting, first] = _pictureWaiters.try_emplace(url);
    waiting->second.push_back(std::move(attempt));
    if (!first) return;
    FetchRequest request{url, HousePicture::MAX_BYTES, _settings.fetchTimeoutSeconds, KeyFor(url)};
    _feed->Fetch(std::move(request), [this, url](FetchResult result) {
        auto waiters = _pictureWaiters.extract(url);
        for (auto& waiter : waiters.mapped()) OnPicture(std::move(waiter), url, result);
    });
}

void AdsSdk::OnPicture(std::shared_ptr<LoadAttempt> attempt, const std::string& url, FetchResult result) {
    if (!IsCurrent(*attempt)) return;
    HouseCreative& creative = attempt->candidates[attempt->next++];
    auto cached = _pictures.find(url);
    if (cached == _pictures.end() && result.error == 0) {
        HousePicture picture = DecodeHousePicture(result.body, "ads/" + creative.id);
        if (picture.sprite) {
            if (_pictures.size() >= MAX_PICTURES) _pictures.clear();
            cached = _pictures.emplace(url, std::move(picture.sprite)).first;
        } else {
            result.reason = picture.error;
        }
    }
    if (cached == _pictures.end()) {
        WarnOnce("creative \"" + creative.id + "\" skipped: its picture " + url +
                 " cannot be used: " + result.reason);
        TryNextCreative(std::move(attempt));
        return;
    }
    creative.sprite = cached->second;
    creative.source = attempt->feedUrl;
    FinishLoad(attempt->adUnitId, attempt->ticket, attempt->requested, 0,
               std::make_shared<const HouseCreative>(std::move(creative)));
}

void AdsSdk::Report(const HouseCreative& creative, const Unit& unit, std::string_view kind) {
    if (!HouseFeedSource::IsHttpUrl(creative.source)) return;
    nlohmann::json report = {{"event", kind},
                             {"creative", creative.id},
                             {"adUnit", unit.info.adUnitId},
                             {"format", ToString(unit.info.format)},
                             {"placement", unit.placement}};
    std::string url = HouseFeedSource::Resolve(creative.source, kind);
    std::string key = KeyFor(url);
    _feed->Report(std::move(url), report.dump(), std::move(key));
}

std::string AdsSdk::KeyFor(std::string_view url) const {
    // A feed may name pictures on any server; only the ads server itself is given the account key.
    return HouseFeedSource::SameServer(url, FeedUrl()) ? _settings.sdkKey : std::string();
}

void AdsSdk::FinishLoad(const std::string& adUnitId, int ticket, double requested, int error,
                        std::shared_ptr<const HouseCreative> creative) {
    float wait = static_cast<float>(requested + _settings.loadSeconds - Now());
    Later(wait, [this, adUnitId, ticket, error, creative = std::move(creative)] {
        Unit* unit = FindUnit(adUnitId);
        if (unit == nullptr || unit->ticket != ticket) return;
        AdUnitInfo& info = unit->info;
        if (error != 0) {
            info.state = AdUnitState::Failed;
            ++info.loadFailures;
            info.lastError = error;
            unit->creative.reset();
            info.creativeId.clear();
            Log("load failed for " + adUnitId + ": " + std::string(AdErrorName(error)));
            RaiseLoadFailed(*unit, error);
            return;
        }
        info.state = AdUnitState::Loaded;
        ++info.fills;
        unit->creative = creative;
        unit->loadedAt = Now();
        info.creativeId = creative->id;
        RaiseLoaded(*unit);
        if (info.format == AdFormat::Banner) UpdateBanner(*unit);
    });
}

// Banners.

void AdsSdk::CreateBanner(std::string_view adUnitId, BannerPosition position) {
    Unit& unit = UnitFor(adUnitId, AdFormat::Banner);
    if (unit.bannerCreated) DestroyBanner(adUnitId);
    unit.bannerCreated = true;
    unit.position = position;
    StartLoad(unit);
}

void AdsSdk::SetBannerPlacement(std::string_view adUnitId, std::string_view placement) {
    if (Unit* unit = FindUnit(adUnitId)) unit->placement = placement;
}

void AdsSdk::ShowBanner(std::string_view adUnitId) {
    Unit* unit = FindUnit(adUnitId);
    if (unit == nullptr || !unit->bannerCreated) {
        LogWarning("no banner was created for " + std::string(adUnitId));
        return;
    }
    unit->bannerWanted = true;
    UpdateBanner(*unit);
}

void AdsSdk::HideBanner(std::string_view adUnitId) {
    if (Unit* unit = FindUnit(adUnitId)) {
        unit->bannerWanted = false;
        UpdateBanner(*unit);
    }
}

void AdsSdk::DestroyBanner(std::string_view adUnitId) {
    Unit* unit = FindUnit(adUnitId);
    if (unit == nullptr || !unit->bannerCreated) return;
    ++unit->ticket;
    unit->bannerCreated = false;
    unit->bannerWanted = false;
    unit->creative.reset();
    unit->info.creativeId.clear();
    unit->info.state = AdUnitState::Idle;
    UpdateBanner(*unit);
}

// Puts the banner's view in line with what was asked: on screen while shown and loaded, with the latest ad.
void AdsSdk::UpdateBanner(Unit& unit) {
    bool visible = unit.bannerWanted && unit.creative != nullptr;
    bool stale = unit.bannerRoot && (!visible || unit.bannerShowing != unit.creative);
    if (stale) {
        Destroy(unit.bannerRoot.Get());
        unit.bannerRoot = nullptr;
        unit.bannerView = {};
        unit.bannerShowing.reset();
    }
    if (!visible || unit.bannerRoot) return;
    unit.bannerView = _views->MakeBanner(Root(), *unit.creative, unit.position);
    unit.bannerRoot = unit.bannerView.root;
    unit.bannerShowing = unit.creative;
    unit.bannerView.creative->onClick.Bind([this, id = unit.info.adUnitId] {
        if (Unit* clicked = FindUnit(id)) ClickCreative(*clicked, *clicked->bannerShowing);
    });
    ++unit.info.displays;
    Report(*unit.creative, unit, "impression");
}

Button* AdsSdk::BannerButton(std::string_view adUnitId) const {
    Unit* unit = FindUnit(adUnitId);
    return unit != nullptr && unit->bannerRoot ? unit->bannerView.creative : nullptr;
}

// Full-screen ads.

void AdsSdk::LoadInterstitial(std::string_view adUnitId) {
    StartLoad(UnitFor(adUnitId, AdFormat::Interstitial));
}

void AdsSdk::LoadRewardedAd(std::string_view adUnitId) {
    StartLoad(UnitFor(adUnitId, AdFormat::Rewarded));
}

void AdsSdk::ShowInterstitial(std::string_view adUnitId, std::string_view placement) {
    ShowFullscreen(adUnitId, placement, AdFormat::Interstitial);
}

void AdsSdk::ShowRewardedAd(std::string_view adUnitId, std::string_view placement) {
    ShowFullscreen(adUnitId, placement, AdFormat::Rewarded);
}

void AdsSdk::ShowFullscreen(std::string_view adUnitId, std::string_view placement, AdFormat format) {
    Unit* unit = FindUnit(adUnitId);
    int error = 0;
    if (!_initialized)
        error = AdErrorCode::NOT_INITIALIZED;
    else if (_shown)
        error = AdErrorCode::FULLSCREEN_ALREADY_SHOWING;
    else if (unit == nullptr || unit->info.format != format || unit->info.state != AdUnitState::Loaded)
        error = AdErrorCode::AD_NOT_READY;
    else if (Now() - unit->loadedAt > _settings.expirySeconds)
        error = AdErrorCode::AD_EXPIRED;
    if (error == AdErrorCode::AD_EXPIRED) {
        unit->info.state = AdUnitState::Idle;
        unit->info.creativeId.clear();
        unit->creative.reset();
    }
    if (error != 0) {
        Log("cannot show " + std::string(adUnitId) + ": " + std::string(AdErrorName(error)));
        RaiseDisplayFailed(adUnitId, format, error);
        return;
    }
    unit->info.state = AdUnitState::Showing;
    ++unit->info.displays;
    unit->placement = placement;
    _shown = std::make_unique<Shown>();
    Shown& shown = *_shown;
    shown.creative = std::move(unit->creative);
    shown.view = _views->MakeFullscreen(Root(), *shown.creative, format);
    shown.root = shown.view.root;
    shown.ad.format = format;
    shown.ad.adUnitId = adUnitId;
    shown.ad.creativeId = shown.creative->id;
    shown.ad.creative = shown.view.creative;
    shown.ad.secondsToReward = format == AdFormat::Rewarded ? shown.creative->seconds : 0;
    if (format == AdFormat::Rewarded) {
        shown.rewardIn = Localization::Word("ads.reward_in");
        shown.countdownLine.reserve(shown.rewardIn.size() + MAX_COUNTDOWN_DIGITS);
    }
    for (Button* creative : {shown.view.creative, shown.view.action})
        creative->onClick.Bind([this] {
            if (!_shown) return;
            if (Unit* clicked = FindUnit(_shown->ad.adUnitId)) ClickCreative(*clicked, *_shown->creative);
        });
    shown.view.close->onClick.Bind([this] { CloseFullscreen(); });
    // Back is the close button, once there is one: before, it does nothing, as the screen takes every press.
    shown.view.focus->onBack.Bind([this] {
        if (_shown && _shown->ad.close != nullptr) CloseFullscreen();
    });
    Report(*shown.creative, *unit, "impression");
    UpdateFullscreen();
    Later(0, [this, id = std::string(adUnitId), format] { EventsOf(format).onAdDisplayed.Invoke(id); });
}

void AdsSdk::CloseFullscreen() {
    if (!_shown) return;
    std::string id = std::move(_shown->ad.adUnitId);
    AdFormat format = _shown->ad.format;
    if (Unit* unit = FindUnit(id); unit && unit->info.state == AdUnitState::Showing) {
        unit->info.state = AdUnitState::Idle;
        unit->info.creativeId.clear();
    }
    if (GameObject* root = _shown->root.Get()) Destroy(root);
    _shown.reset();
    Later(0, [this, id, format] { EventsOf(format).onAdHidden.Invoke(id); });
}

const FullscreenAdOnScreen* AdsSdk::FullscreenAd() const {
    return _shown ? &_shown->ad : nullptr;
}

// The close button's time and the reward's, once a frame while a full-screen ad is up. Allocates nothing.
void AdsSdk::UpdateFullscreen() {
    if (!_shown) return;
    if (!_shown->root) {
        // Someone took the view away with its scene: the ad is over.
        LogWarning("the full-screen ad's view was destroyed");
        CloseFullscreen();
        return;
    }
    Shown& shown = *_shown;
    FullscreenAdOnScreen& ad = shown.ad;
    float elapsed = shown.watched;
    bool rewardedAd = ad.format == AdFormat::Rewarded;
    float closeAfter = rewardedAd ? _settings.rewardedCloseSeconds : _settings.closeButtonSeconds;
    if (ad.close == nullptr && elapsed >= closeAfter) {
        shown.view.close->gameObject().SetActive(true);
        ad.close = shown.view.close;
    }
    if (!rewardedAd || ad.rewardGranted) return;
    ad.secondsToReward = std::max(0.0f, shown.creative->seconds - elapsed);
    if (ad.secondsToReward <= 0) {
        ad.rewardGranted = true;
        shown.view.countdown->SetText(Localization::Word("ads.reward_earned"));
        if (Unit* unit = FindUnit(ad.adUnitId)) ++unit->info.rewards;
        rewarded.onAdReceivedReward.Invoke(ad.adUnitId, HOUSE_REWARD);
        return;
    }
    int whole = static_cast<int>(std::ceil(ad.secondsToReward));
    if (whole == shown.countdownShown) return;
    shown.countdownShown = whole;
    char digits[MAX_COUNTDOWN_DIGITS];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, whole);
    if (error != std::errc()) return;
    Localization::FormatInto(shown.countdownLine, shown.rewardIn, {std::string_view(digits, end)});
    shown.view.countdown->SetText(shown.countdownLine);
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

// The debugger.

void AdsSdk::ShowMediationDebugger() {
    if (_debugger && _debugger->root) return;
    _debugger = std::make_unique<Debugger>();
    _debugger->view = _views->MakeDebugger(Root());
    _debugger->root = _debugger->view.root;
    _debugger->view.close->onClick.Bind([this] { HideMediationDebugger(); });
    _debugger->view.focus->onBack.Bind([this] { HideMediationDebugger(); });
    _debugger->view.list->SetText(DebuggerText());
    _debugger->digest = UnitsDigest();
}

void AdsSdk::HideMediationDebugger() {
    if (!_debugger) return;
    if (GameObject* root = _debugger->root.Get()) Destroy(root);
    _debugger.reset();
}

bool AdsSdk::IsMediationDebuggerShowing() const {
    return _debugger && _debugger->root;
}

Button* AdsSdk::DebuggerCloseButton() const {
    return IsMediationDebuggerShowing() ? _debugger->view.close : nullptr;
}

std::string AdsSdk::DebuggerText() const {
    std::string text = "Network: house ads, ";
    text += _initialized ? "initialised" : "not initialised";
    text += "\nFeed: ";
    std::string url = FeedUrl();
    text += url.empty() ? "none" : url;
    text += "\nAccount key: ";
    text += _settings.sdkKey.empty() ? "not set" : "set";
    text += "\nUser consent: ";
    text += _hasUserConsent ? "yes" : "no";
    text += "\n\n";
    if (_units.empty()) text += "No ad units yet.";
    for (const auto& unit : _units) {
        const AdUnitInfo& info = unit->info;
        char counters[200];
        std::snprintf(counters, sizeof counters,
                      "   loads %d  fills %d  failed %d  shown %d  not shown %d  clicks %d  rewards %d",
                      info.loads, info.fills, info.loadFailures, info.displays, info.displayFailures,
                      info.clicks, info.rewards);
        text += info.adUnitId + " (" + std::string(ToString(info.format)) +
                "): " + std::string(ToString(info.state));
        if (!info.creativeId.empty()) text += ", " + info.creativeId;
        if (info.lastError != 0) text += ", last error " + std::string(AdErrorName(info.lastError));
        text += "\n";
        text += counters;
        text += "\n";
    }
    return text;
}

size_t AdsSdk::UnitsDigest() const {
    size_t digest = _initialized ? 1 : 0;
    auto mix = [&digest](size_t value) { digest = digest * 1000003u ^ value; };
    for (const auto& unit : _units) {
        const AdUnitInfo& info = unit->info;
        for (int value : {static_cast<int>(info.state), info.loads, info.fills, info.loadFailures,
                          info.displays, info.displayFailures, info.clicks, info.rewards, info.lastError})
            mix(static_cast<size_t>(value));
        mix(std::hash<std::string_view>{}(info.creativeId));
    }
    return digest;
}

// The list is written again only when a unit changed, so an open debugger allocates nothing in between.
void AdsSdk::UpdateDebugger() {
    if (!IsMediationDebuggerShowing()) return;
    size_t digest = UnitsDigest();
    if (digest == _debugger->digest) return;
    _debugger->digest = digest;
    _debugger->view.list->SetText(DebuggerText());
}

std::vector<AdUnitInfo> AdsSdk::Units() const {
    std::vector<AdUnitInfo> units;
    for (const auto& unit : _units) units.push_back(unit->info);
    return units;
}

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
    for (Pending& pending : _pending) {
        if (pending.due <= now)
            _running.push_back(std::move(pending));
        else if (&_pending[kept++] != &pending)
            _pending[kept - 1] = std::move(pending);
    }
    _pending.resize(kept);
    for (Pending& pending : _running) pending.action();
    _running.clear();
    // A long frame (the window was dragged, the machine slept) counts as the longest frame the engine has.
    if (_shown && !_paused)
        _shown->watched += std::min(static_cast<float>(Engine::Current().Clock().unscaledDeltaTime),
                                    static_cast<float>(Engine::MAX_DELTA));
    UpdateFullscreen();
    UpdateDebugger();
}
