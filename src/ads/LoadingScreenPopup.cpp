/*
 * Runs the screen in front of a full-screen ad as one routine guarded by a time limit. Show stores
 * the unit and the two actions and starts Showing, which counts down if this is an ad break, then
 * checks the unit's load status each frame and runs one action or the other. Neither outcome takes
 * the panel down here: that is left to Hide or to the limit in Update. Each hide drops the actions
 * and bumps _showGeneration, which is how a routine still waiting learns that its show is over.
 */
#include "ads/LoadingScreenPopup.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "ads/AdNetworksManager.h"
#include "ads/AdUnit.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/framework/Localization.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiLayout.h"

namespace {

constexpr float SAFETY_MARGIN = 0.2f;
// Stands in for the countdown when there is no ad break. It is above zero, so the first loop of
// Showing still runs once and gives the panel one more frame before the load check.
constexpr float NO_BREAK_SECONDS = 0.001f;

}  // namespace

LoadingScreenPopup* LoadingScreenPopup::instance() {
    if (_instance == nullptr && Engine::HasCurrent())
        _instance = Engine::Current().FindObjectOfType<LoadingScreenPopup>();
    return _instance.Get();
}

// The root stays off until the settings, panel and countdown label are in place. The panel is then
// left off while the root is on: hiding the screen switches only the panel, and Update goes on
// running on the root.
LoadingScreenPopup* LoadingScreenPopup::Build(const Settings& settings) {
    GameObject* root = GameObject::Create("AdsLoadingScreen");
    root->SetActive(false);
    auto* screen = root->AddComponent<LoadingScreenPopup>();
    screen->settings = settings;

    const AdBreakLook& look = settings.look;
    GameObject* panel = GameObject::Create("AdsLoadingPanel", &root->transform());
    auto* canvas = panel->AddComponent<Canvas>();
    canvas->SetSortingOrder(look.sortingOrder);
    auto* scaler = panel->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1080, 1920});
    scaler->SetMatchWidthOrHeight(0.5f);
    // The backdrop takes every press, so nothing below reacts while an ad is on its way.
    CreateElement("Backdrop", *panel, Fill())->AddComponent<Image>()->SetColor(look.backdrop);
    // Nor do keys and pads: the panel's group, which has no buttons, answers them all.
    panel->AddComponent<FocusGroup>();
    GameObject* card = CreateElement("Card", *panel, Centered({}, {820, 760}));
    auto* cardImage = card->AddComponent<Image>();
    cardImage->SetSprite(
        std::make_shared<const Sprite>(Sprite{"ui/panel_rounded", nullptr, Rect(0, 0, 1, 1)}));
    cardImage->SetColor(look.card);
    cardImage->SetRaycastTarget(false);
    CreateLabel("Title", *card, Centered({0, 250}, {760, 140}), Localization::Word("adbreak.title"),
                look.titleFontSize, look.text);
    CreateLabel("Subtitle", *card, Centered({0, 130}, {760, 90}), Localization::Word("adbreak.subtitle"),
                look.titleFontSize / 2, look.text);
    screen->_textCountdown = CreateLabel("Countdown", *card, Centered({0, -120}, {600, 320}), "",
                                         look.countdownFontSize, look.text);
    panel->SetActive(false);
    screen->_panel = panel;
    root->SetActive(true);
    return screen;
}

float LoadingScreenPopup::timeAdsBreakCounting() const {
    return settings.isSetLegacy ? settings._timeAdsBreakCounting : timings().timeToShow();
}

// With the legacy defaults, 3 ticks give a starting count of 4.
int LoadingScreenPopup::_startingCount() const {
    return settings.isSetLegacy ? settings._adsBreakCountingTicks + 1 : timings().startingCount();
}

void LoadingScreenPopup::Awake() {
    if (_instance != nullptr) return;
    _instance = this;
    gameObject().DontDestroyOnLoad();
}

void LoadingScreenPopup::OnDestroy() {
    if (_instance == this) _instance = nullptr;
    Unsubscribe();
}

// _adUnitOwned remembers that the unit had a manager when it was shown. If it had one and the
// reference is now empty, the unit went with it and the pointer must not be followed. A unit that
// never had a manager is taken to be alive.
AdUnit* LoadingScreenPopup::LiveUnit() const {
    return _adUnitOwned && !_adUnitOwner ? nullptr : _adUnit;
}

void LoadingScreenPopup::Unsubscribe() {
    if (AdUnit* unit = LiveUnit()) unit->onStatusChanged -= _statusListener;
}

void LoadingScreenPopup::Show(AdUnit* unit, std::function<void()> onShow, std::function<void()> onFail) {
    // Must come before the fields below change, since it finds the previous unit through them.
    Unsubscribe();
    _adUnit = unit;
    _adUnitOwner = unit != nullptr ? unit->_caller() : nullptr;
    _adUnitOwned = _adUnitOwner != nullptr;
    if (_adUnit != nullptr)
        _statusListener = _adUnit->onStatusChanged +=
            [self = Ref<LoadingScreenPopup>(this)](LoadStatus status) {
                if (self) self->OnAdStatus(status);
            };
    _actionOnShow = std::move(onShow);
    _onFail = std::move(onFail);
    _safetySeconds = SafetySeconds();
    // The running routine carries on with the new unit and actions, because it reads them from the
    // fields. Only its current wait starts again; a second routine would advance the same timer
    // twice per frame.
    if (_isShowing) {
        timer = 0;
        return;
    }
    if (isAdsBreak)
        StartRoutine(Showing(timeAdsBreakCounting(), true));
    else
        StartRoutine(Showing(NO_BREAK_SECONDS, false));
}

Routine LoadingScreenPopup::Showing(float preShowingTime, bool adsBreak) {
    SetState(true);
    _isShowing = true;
    // Compared after each wait. _isShowing alone would not do: a hide followed by a new show
    // within one wait sets it to true again.
    const unsigned generation = _showGeneration;
    auto current = [this, generation] { return _isShowing && _showGeneration == generation; };
    co_await NextFrame{};
    timer = 0;
    while (current() && timer < preShowingTime) {
        if (adsBreak && _textCountdown != nullptr) {
            // Legacy defaults give 5 * (1 - timer / 2.5) rounded down: at 0.6 s that is 3.8, shown
            // as 3, and at 2.2 s it is 0.6, shown as 0. Each number therefore lasts half a second.
            const int shown = static_cast<int>(
                std::floor(static_cast<float>(_startingCount() + 1) * (1.0f - timer / preShowingTime)));
            auto [end, error] =
                std::to_chars(_countdownDigits, _countdownDigits + sizeof _countdownDigits, shown);
            if (error == std::errc()) _textCountdown->SetText({_countdownDigits, end});
        }
        co_await NextFrame{};
        // Unscaled time, because the screen may itself have set the time scale to 0.
        timer += Time::UnscaledDeltaTime();
    }
    // Hidden during the countdown: leave before touching timer, which a later show may already be
    // using.
    if (_showGeneration != generation) co_return;
    timer = 0;
    // The status is tested before the first wait, so a unit that is already loaded is shown
    // without a further frame.
    while (current() && timer < _timeToShow) {
        if (AdUnit* unit = LiveUnit(); unit != nullptr && unit->loadStatus() == LoadStatus::loaded) {
            Debug::Log("###Spinner: Show Action!");
            // The action may hide the screen and clear the actions: run a copy.
            if (std::function<void()> action = _actionOnShow) action();
            co_return;
        }
        co_await NextFrame{};
        timer += Time::UnscaledDeltaTime();
    }
    // A hidden show ends without calling its fail action; only running out of time calls it.
    const bool hidden = _showGeneration != generation;
    if (hidden || timer >= _timeToShow) {
        Debug::Log("###Spinner: FAIL Action!");
        if (std::function<void()> fail = _onFail; !hidden && fail) fail();
    }
}

void LoadingScreenPopup::Hide() {
    if (_isShowing) _Hide();
}

void LoadingScreenPopup::_Hide() {
    Debug::Log("##### HIDE");
    // Needs _adUnit and its owner, so it comes before they are cleared.
    Unsubscribe();
    _isShowing = false;
    _actionOnShow = nullptr;
    _onFail = nullptr;
    _adUnit = nullptr;
    _adUnitOwner = nullptr;
    _adUnitOwned = false;
    ++_showGeneration;
    // Beyond the 4 s of _timeToShow, so a wait loop would also end on its time test.
    timer = 5;
    SetState(false);
}

bool LoadingScreenPopup::State() const {
    return _panel != nullptr && _panel->ActiveInHierarchy();
}

void LoadingScreenPopup::SetState(bool v) {
    if (_panel != nullptr) _panel->SetActive(v);
    _SetTime(!v);
    if (v) timeEnabled = Time::RealTime();
}

// Freezing and restoring must alternate. A second freeze in a row would save 0 as the scale to
// return to, and the game clock would stay stopped after the hide.
void LoadingScreenPopup::_SetTime(bool isTime) {
    if (!settings._isTimeStop) return;
    if (isTime) {
        Time::SetTimeScale(_timescale);
    } else {
        _timescale = Time::TimeScale();
        Time::SetTimeScale(0);
    }
}

void LoadingScreenPopup::OnAdStatus(LoadStatus) {}

float LoadingScreenPopup::SafetySeconds() const {
    return std::max(_timeToShow, timeAdsBreakCounting()) + SAFETY_MARGIN;
}

// Uses real time, so the limit also runs while the game clock is frozen.
void LoadingScreenPopup::Update() {
    if (State() && Time::RealTime() - timeEnabled > _safetySeconds) _Hide();
}
