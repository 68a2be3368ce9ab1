// The ad network's loads: the feed, the creative and its picture, the reports to the ads server.
#include "platform/sdk/ads/AdsSdk.h"

#include <nlohmann/json.hpp>

#include "platform/sdk/ads/AdViews.h"
#include "platform/sdk/ads/AdsSdkParts.h"
#include "platform/sdk/ads/HouseFeed.h"
#include "platform/sdk/ads/HouseFeedSource.h"
#include "platform/sdk/ads/HousePicture.h"

using AdsSdkParts::Log;
using AdsSdkParts::LogWarning;
using AdsSdkParts::Now;

namespace {

// Decoded pictures kept for later loads; past this many they are all dropped and fetched again.
constexpr size_t MAX_PICTURES = 32;
// When the set of past warnings reaches this size it is emptied, so a warning given before may be
// logged once more.
constexpr size_t MAX_WARNINGS_KEPT = 256;

}  // namespace

// A configured address wins over the bundled file. An empty result means neither is set, which
// StartLoad turns into NO_FILL.
std::string AdsSdk::FeedUrl() const {
    if (!_settings.feedUrl.empty()) return _settings.feedUrl;
    if (!_settings.bundledFeedPath.empty()) return HouseFeedSource::FileUrl(_settings.bundledFeedPath);
    return {};
}

// What one load carries from callback to callback. The pending fetch callbacks share ownership of
// it, and its ticket tells whether the unit still waits for this load.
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
    // The state is not set to Loading and no new ticket is taken here, so a load started after
    // initialization makes this failure stale.
    if (!_initialized) {
        FinishLoad(info.adUnitId, unit.ticket, Now(), AdErrorCode::NOT_INITIALIZED, nullptr);
        return;
    }
    // An ad already held is announced again without a fetch; this raises the count of loads but
    // not of fills.
    if (info.state == AdUnitState::Loaded) {
        Later(0, [this, id = info.adUnitId] {
            // The unit is looked up again by id because it may be gone, or its ad no longer
            // loaded, by the time the action runs.
            if (Unit* loaded = FindUnit(id); loaded && loaded->info.state == AdUnitState::Loaded)
                RaiseLoaded(*loaded);
        });
        return;
    }
    info.state = AdUnitState::Loading;
    auto attempt = std::make_shared<LoadAttempt>();
    attempt->adUnitId = info.adUnitId;
    // A new ticket turns away whatever earlier loads of this unit still have to answer.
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

// Each step that resumes after a wait asks this first. It fails when the unit no longer exists or
// when a later load has taken a newer ticket; the old attempt then ends without an event.
bool AdsSdk::IsCurrent(const LoadAttempt& attempt) const {
    Unit* unit = FindUnit(attempt.adUnitId);
    return unit != nullptr && unit->ticket == attempt.ticket;
}

void AdsSdk::WarnOnce(const std::string& warning) {
    // A feed that keeps changing could make warnings without end: the memory of them is bounded.
    if (_warned.size() >= MAX_WARNINGS_KEPT) _warned.clear();
    // The second member of insert's result is true only for a new entry, so repeated loads with
    // the same trouble log it once.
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
    // IsCurrent has just found this unit, so the pointer is not null here.
    AdFormat format = FindUnit(attempt->adUnitId)->info.format;
    std::vector<HouseCreative> ofFormat;
    for (HouseCreative& creative : parse.feed->creatives)
        if (creative.format == format) ofFormat.push_back(std::move(creative));
    // Each load starts one further along, so that ads take turns.
    size_t first = ofFormat.empty() ? 0 : _rotation[static_cast<int>(format)]++ % ofFormat.size();
    // Starts at first and wraps round: with three creatives and first = 1 the order is 1, 2, 0.
    // Each index comes up once, so moving the creatives out is sound.
    for (size_t i = 0; i < ofFormat.size(); ++i)
        attempt->candidates.push_back(std::move(ofFormat[(first + i) % ofFormat.size()]));
    TryNextCreative(std::move(attempt));
}

// Takes the candidate at next and either skips it, uses a kept picture, joins a fetch under way or
// starts one. OnPicture comes back here when a picture fails, so the two walk the list until one
// creative works or none is left.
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
        // OnPicture is not reached on this path, so the step to the next candidate is made here.
        ++attempt->next;
        TryNextCreative(std::move(attempt));
        return;
    }
    if (auto cached = _pictures.find(url); cached != _pictures.end()) {
        // The empty result is not decoded: OnPicture finds the kept picture under the same
        // address.
        OnPicture(std::move(attempt), url, FetchResult{});
        return;
    }
    // Loads that want the same picture at once share one fetch.
    auto [waiting, first] = _pictureWaiters.try_emplace(url);
    waiting->second.push_back(std::move(attempt));
    if (!first) return;
    FetchRequest request{url, HousePicture::MAX_BYTES, _settings.fetchTimeoutSeconds, KeyFor(url)};
    _feed->Fetch(std::move(request), [this, url](FetchResult result) {
        // The entry leaves the map before any waiter runs. A waiter whose picture failed may go on
        // to another creative with the same address, which must start a new list rather than grow
        // the one being walked.
        auto waiters = _pictureWaiters.extract(url);
        for (auto& waiter : waiters.mapped()) OnPicture(std::move(waiter), url, result);
    });
}

void AdsSdk::OnPicture(std::shared_ptr<LoadAttempt> attempt, const std::string& url, FetchResult result) {
    if (!IsCurrent(*attempt)) return;
    // The index moves on before the outcome is known, so the failure path below only has to call
    // TryNextCreative.
    HouseCreative& creative = attempt->candidates[attempt->next++];
    auto cached = _pictures.find(url);
    // With several waiters on one fetch, the first to decode it stores the picture and the others
    // find it here.
    if (cached == _pictures.end() && result.error == 0) {
        HousePicture picture = DecodeHousePicture(result.body, "ads/" + creative.id);
        if (picture.sprite) {
            // Creatives share ownership of their sprite, so emptying the map does not take the
            // picture from an ad already loaded.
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
    // Report later resolves its address against this and sends nothing when it is not http or
    // https.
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
    // The key is worked out before the call below, since the order in which arguments are
    // evaluated is not fixed and url is moved there.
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
        // The ticket is checked again because another load may have begun during the wait.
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
