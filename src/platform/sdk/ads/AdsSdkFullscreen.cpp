// The ad network's full-screen ads: interstitials and rewarded ads, their close button and reward.
#include "platform/sdk/ads/AdsSdk.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/framework/Localization.h"
#include "platform/sdk/ads/AdViews.h"
#include "platform/sdk/ads/AdsSdkParts.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/Text.h"

using AdsSdkParts::Log;
using AdsSdkParts::LogWarning;
using AdsSdkParts::Now;

namespace {

// Every rewarded ad grants this same reward, whichever creative or unit was shown.
const AdReward HOUSE_REWARD{"house_reward", 1};
// Room for any int the rewarded countdown may show.
constexpr size_t MAX_COUNTDOWN_DIGITS = 12;

}  // namespace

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

// The checks run from the network down to the unit and the first that fails gives the error, so a
// unit is looked at only when nothing else is on screen. A refused show leaves the unit as it was,
// except when its ad has expired. With the default 3600 seconds, an ad loaded at 100 can still be
// shown at 3700 but not at 3701.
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
        // The expired ad is dropped, so showing the unit again without a new load fails with
        // AD_NOT_READY.
        unit->info.state = AdUnitState::Idle;
        unit->info.creativeId.clear();
        unit->creative.reset();
    }
    if (error != 0) {
        Log("cannot show " + std::string(adUnitId) + ": " + std::string(AdErrorName(error)));
        RaiseDisplayFailed(adUnitId, format, error);
        return;
    }
    // From here on the unit is known to exist: a null one has already ended as AD_NOT_READY.
    unit->info.state = AdUnitState::Showing;
    ++unit->info.displays;
    unit->placement = placement;
    _shown = std::make_unique<Shown>();
    Shown& shown = *_shown;
    // The creative moves from the unit to the ad on screen, so one load can be shown only once.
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
        // Reserved once here so that rewriting the countdown line later need not allocate.
        shown.countdownLine.reserve(shown.rewardIn.size() + MAX_COUNTDOWN_DIGITS);
    }
    for (Button* creative : {shown.view.creative, shown.view.action})
        creative->onClick.Bind([this] {
            // A press can only count while an ad is up; the handler reads the current ad rather
            // than keeping references into it.
            if (!_shown) return;
            if (Unit* clicked = FindUnit(_shown->ad.adUnitId)) ClickCreative(*clicked, *_shown->creative);
        });
    shown.view.close->onClick.Bind([this] { CloseFullscreen(); });
    // Back is the close button, once there is one: before, it does nothing, as the screen takes every press.
    shown.view.focus->onBack.Bind([this] {
        if (_shown && _shown->ad.close != nullptr) CloseFullscreen();
    });
    Report(*shown.creative, *unit, "impression");
    // One step at once puts the first countdown text in place without waiting for the next frame.
    UpdateFullscreen();
    // The identifier is copied, as the caller's view of it may be gone by the time the event is
    // raised.
    Later(0, [this, id = std::string(adUnitId), format] { EventsOf(format).onAdDisplayed.Invoke(id); });
}

void AdsSdk::CloseFullscreen() {
    if (!_shown) return;
    // Taken out before the ad is dropped, because the unit lookup and the later event both need
    // it.
    std::string id = std::move(_shown->ad.adUnitId);
    AdFormat format = _shown->ad.format;
    // Only a unit still marked Showing returns to Idle; a state set in the meantime is kept.
    if (Unit* unit = FindUnit(id); unit && unit->info.state == AdUnitState::Showing) {
        unit->info.state = AdUnitState::Idle;
        unit->info.creativeId.clear();
    }
    if (GameObject* root = _shown->root.Get()) Destroy(root);
    _shown.reset();
    // Raised from a later frame step, when this ad is already cleared, so a listener can show
    // another ad without meeting FULLSCREEN_ALREADY_SHOWING from this one.
    Later(0, [this, id, format] { EventsOf(format).onAdHidden.Invoke(id); });
}

const FullscreenAdOnScreen* AdsSdk::FullscreenAd() const {
    // Points into the current ad, so it must not be kept after that ad closes.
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
    // A null close pointer doubles as the mark that the button has not appeared yet; the Back
    // handler relies on it too.
    if (ad.close == nullptr && elapsed >= closeAfter) {
        shown.view.close->gameObject().SetActive(true);
        ad.close = shown.view.close;
    }
    // Interstitials have no countdown, and once the reward is granted its text stays as it is.
    if (!rewardedAd || ad.rewardGranted) return;
    ad.secondsToReward = std::max(0.0f, shown.creative->seconds - elapsed);
    if (ad.secondsToReward <= 0) {
        // Set before the event goes out, so the reward is granted once per ad.
        ad.rewardGranted = true;
        shown.view.countdown->SetText(Localization::Word("ads.reward_earned"));
        if (Unit* unit = FindUnit(ad.adUnitId)) ++unit->info.rewards;
        rewarded.onAdReceivedReward.Invoke(ad.adUnitId, HOUSE_REWARD);
        return;
    }
    // Rounded up so that the player never reads 0 while still waiting: 10 seconds with 3.4 watched
    // leaves 6.6 and shows 7. The text is rewritten only when this whole number changes, about
    // once a second.
    int whole = static_cast<int>(std::ceil(ad.secondsToReward));
    if (whole == shown.countdownShown) return;
    shown.countdownShown = whole;
    char digits[MAX_COUNTDOWN_DIGITS];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, whole);
    if (error != std::errc()) return;
    // to_chars writes no terminator, so the digits are passed with their end.
    Localization::FormatInto(shown.countdownLine, shown.rewardIn, {std::string_view(digits, end)});
    shown.view.countdown->SetText(shown.countdownLine);
}
