#include "app/Autoplay.h"

#include <algorithm>
#include <limits>

#include "ads/LoadingScreenPopup.h"
#include "core/GameController.h"
#include "core/HoleBehabiour.h"
#include "core/LevelItemBehaviour.h"
#include "core/TouchController.h"
#include "core/UIController.h"
#include "ground/GroundGenerator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/physics/Physics.h"
#include "platform/render/Screen.h"
#include "platform/sdk/ads/AdsSdk.h"
#include "platform/sdk/consent/ConsentDialog.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

namespace {

using State = GameController::LevelState;

// A plan lives at most this many frames, so that it keeps up with items that move.
constexpr int REPLAN_FRAMES = 20;
constexpr int GAME_OVER_READING_FRAMES = 90;
constexpr float LEAD = 0.35f;  // how far ahead of the hole the steering target runs
constexpr float WAYPOINT_REACHED = 0.2f;
constexpr float SCREEN_MARGIN = 0.08f;  // share of the screen kept free at each edge before re-grabbing

// The depth at which the current playground begins: the second lies one playground height and one
// gap beyond the first, and any other state counts as the first.
float StageStart(State state) {
    return state == State::Second ? GroundGenerator::PLAYGROUND_HEIGHT + GroundGenerator::GROUNDS_OFFSET
                                  : 0.0f;
}

// Drops the height, so in all the planning below a Vector2's y is the world's z.
Vector2 Flat(Vector3 v) {
    return {v.x, v.z};
}

// Half the widest horizontal extent of an item, whatever its turn.
float Reach(const LevelItemBehaviour& item) {
    Vector3 s = item.transform().LossyScale();
    // Half the diagonal of a unit square is about 0.707, so 0.72 covers a square footprint at any
    // turn with a little to spare. Scales of 1 and 2 give 1.44.
    return std::max(s.x, s.z) * 0.72f;
}

// Where the hole goes to swallow the item: its place, kept on the stage's playground.
Vector2 OnPlayground(const LevelItemBehaviour& item, float stageStart) {
    const Vector2 at = Flat(item.transform().Position());
    return {std::clamp(at.x, 0.5f, 5.0f), std::clamp(at.y, stageStart + 0.5f, stageStart + 9.0f)};
}

bool Shown(const GameObject* panel) {
    return panel != nullptr && panel->ActiveInHierarchy();
}

Vector2 ScreenCentre() {
    return {Screen::Width() * 0.5f, Screen::Height() * 0.5f};
}

}  // namespace

std::string Autoplay::Progress() const {
    GameController* game = GameController::instance.Get();
    if (game == nullptr) return "no game";
    int stage = game->firstStageCompleted ? 2 : 1;
    return "level " + std::to_string(game->currentLevel) + ", stage " + std::to_string(stage);
}

void Autoplay::Update() {
    GameController* game = GameController::instance.Get();
    UIController* ui = UIController::instance.Get();
    if (game == nullptr || ui == nullptr) return;

    if (game->levelState != State::GameNotActive) _completionCounted = false;
    if (game->levelState == State::GameNotActive && Shown(ui->levelCompletedPanel) && !_completionCounted) {
        _completionCounted = true;
        _crashed = false;
        ++_levelsCompleted;
    }
    Count(*game);
    if (!_pointer->Finished()) return;  // let the step in flight play out
    if (WatchAd()) return;

    // The consent plugin's dialog covers everything until it is answered: the bot refuses both.
    if (const ConsentDialog* consent = OpenConsentDialog()) {
        Tap(consent->confirmButton->gameObject());
        return;
    }

    if (Shown(ui->gameOverPanel)) {
        _crashed = true;
        // Like a player, it reads the offer for a moment before it answers.
        if (++_framesOnGameOver > GAME_OVER_READING_FRAMES) AnswerRevive(*game);
        return;
    }
    _framesOnGameOver = 0;
    if (!GameController::WaitingForTap()) _tapped = false;
    if (GameController::WaitingForTap()) {
        if (!_tapped && _screens.tapArea != nullptr) {
            Tap(*_screens.tapArea);
            _tapped = true;
        }
        return;
    }
    Steer();
}

// The consent plugin's dialog while it is open, and not closing.
const ConsentDialog* Autoplay::OpenConsentDialog() {
    for (const ConsentDialog* dialog : _consentDialogs.All())
        if (dialog->IsActiveAndEnabled() && !dialog->gameObject().DestroyRequested()) return dialog;
    return nullptr;
}

// Returning true makes Update skip everything else for the frame, also when there is nothing to
// tap yet.
bool Autoplay::WatchAd() {
    // The mediation debugger covers everything while it is open.
    if (const Button* debugger = AdsSdk::Get().DebuggerCloseButton()) {
        Tap(debugger->gameObject());
        return true;
    }
    const LoadingScreenPopup* adBreak = LoadingScreenPopup::instance();
    const FullscreenAdOnScreen* ad = AdsSdk::Get().FullscreenAd();
    if (ad == nullptr && (adBreak == nullptr || !adBreak->State())) return false;
    // The tap that starts the level may have gone to the ad: tap again once it is gone.
    _tapped = false;
    // The drag is let go at once, so that it does not go on underneath the ad.
    if (_held) {
        _pointer->Release();
        _held = false;
    }
    // A rewarded ad is watched to its end; any other is closed as soon as it can be.
    if (ad != nullptr && ad->close != nullptr && (ad->format != AdFormat::Rewarded || ad->rewardGranted))
        Tap(ad->close->gameObject());
    return true;
}

void Autoplay::Count(const GameController& game) {
    const FullscreenAdOnScreen* ad = AdsSdk::Get().FullscreenAd();
    if (ad != nullptr && !_adShown)
        ++(ad->format == AdFormat::Rewarded ? _seen.rewardedAds : _seen.interstitials);
    _adShown = ad != nullptr;
    if (game.reviveUsed && !_reviveUsed) ++_seen.revives;
    _reviveUsed = game.reviveUsed;
}

// Declining is the default answer. With _revive set the first game over takes the offer, and once
// reviveUsed is true the next one is declined.
void Autoplay::AnswerRevive(const GameController& game) {
    const Button* answer = _screens.noThanksButton;
    if (_revive && !game.reviveUsed && _screens.continueButton != nullptr) {
        // A player waits for the button to light up while the countdown runs.
        if (!_screens.continueButton->Interactable()) return;
        answer = _screens.continueButton;
    }
    if (answer != nullptr) Tap(answer->gameObject());
}

void Autoplay::Tap(const GameObject& target) {
    // A pointer that is still dragging is only lifted here and nothing is pressed; the tap takes
    // another call.
    if (_held) {
        _pointer->Release();
        _held = false;
        return;
    }
    const auto* rect = target.GetComponent<RectTransform>();
    // A target without a RectTransform is tapped at the centre of the screen.
    Vector2 at = rect != nullptr ? rect->ScreenRect().Center() : ScreenCentre();
    _pointer->Press(at).Release();
}

void Autoplay::Steer() {
    TouchController* touch = TouchController::instance.Get();
    // With touch off the route is thrown away too, so that steering starts with a new plan when
    // touch comes back.
    if (touch == nullptr || !touch->isTouchActive) {
        if (_held) _pointer->Release();
        _held = false;
        _route.clear();
        return;
    }
    Vector2 hole = Flat(HoleBehabiour::Transform().Position());
    bool targetGone = _targetItem == nullptr || !_targetItem->gameObject().ActiveInHierarchy();
    // The counter is raised first in the condition, so it advances every frame. A target that was
    // swallowed or switched off, or an empty route, brings a new plan at once.
    if (++_framesSincePlan >= REPLAN_FRAMES || targetGone || _route.empty()) Plan(hole);
    if (_route.empty()) {
        if (_held) _pointer->Release();
        _held = false;
        return;
    }
    while (_leg + 1 < _route.size() && Vector2::Distance(hole, _route[_leg]) < WAYPOINT_REACHED) ++_leg;
    // The loop above stops at the last waypoint, so _leg is a valid index however close the hole
    // is.
    Vector2 toward = _route[_leg] - hole;
    float distance = toward.Magnitude();
    // With a waypoint 1.0 away the finger aims 0.35 ahead of the hole. Within 0.35 it aims at the
    // waypoint itself, which avoids overshooting and also dividing by a distance of zero.
    DragTowards(distance > LEAD ? hole + toward / distance * LEAD : _route[_leg]);
}

void Autoplay::Plan(Vector2 hole) {
    _framesSincePlan = 0;
    _route.clear();
    _leg = 0;
    _targetItem = nullptr;
    const float start = StageStart(GameController::CurrentState());
    const float end = start + GroundGenerator::PLAYGROUND_HEIGHT;
    const int absorbing = Physics::NameToLayer("Absorbing");

    std::vector<LevelItemBehaviour*>& targets = _targets;
    _obstacles.clear();
    targets.clear();
    for (LevelItemBehaviour* item : _items.All()) {
        if (!item->IsActiveAndEnabled()) continue;
        Vector3 at = item->transform().Position();
        if (at.z < start - 0.5f || at.z > end + 0.5f || at.y < -0.3f) continue;
        if (item->type != ItemKind::Obstacle)
            targets.push_back(item);
        else if (item->gameObject().Layer() == absorbing)
            _obstacles.push_back(item);
    }
    const auto nearer = [&](auto* a, auto* b) {
        return Vector2::Distance(hole, Flat(a->transform().Position())) <
               Vector2::Distance(hole, Flat(b->transform().Position()));
    };
    std::sort(_obstacles.begin(), _obstacles.end(), nearer);
    std::sort(targets.begin(), targets.end(), nearer);

    if (!_planner || _plannerStart != start) {
        _planner.emplace(Vector2{0.5f, start + 0.5f}, Vector2{5.0f, start + 9.0f});
        _plannerStart = start;
    }
    if (PlanCrash(hole)) return;
    KeepOutOfObstacles();
    RoutePlanner& planner = *_planner;
    float best = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < targets.size() && i < 6; ++i) {
        std::vector<Vector2> route = planner.Route(hole, OnPlayground(*targets[i], start), _keepOut);
        if (!route.empty() && planner.LastLength() < best) {
            best = planner.LastLength();
            _route = std::move(route);
            _targetItem = targets[i];
        }
    }
}

bool Autoplay::PlanCrash(Vector2 hole) {
    GameController* game = GameController::instance.Get();
    if (!_revive || _crashed || game == nullptr || game->reviveUsed || _obstacles.empty()) return false;
    // Straight for the nearest obstacle: whichever the hole meets first on the way ends the run as well.
    _keepOut.clear();
    _route = _planner->Route(hole, OnPlayground(*_obstacles.front(), _plannerStart), _keepOut);
    _targetItem = _obstacles.front();
    return !_route.empty();
}

void Autoplay::KeepOutOfObstacles() {
    _keepOut.clear();
    for (const LevelItemBehaviour* obstacle : _obstacles)
        _keepOut.push_back({Flat(obstacle->transform().Position()), _holeReach + Reach(*obstacle)});
}

// Relies on Steer having found the TouchController. The first call only presses in the middle of
// the screen; moving begins with a later one.
void Autoplay::DragTowards(Vector2 target) {
    TouchController* touch = TouchController::instance.Get();
    if (!_held) {
        _pointerAt = ScreenCentre();
        _pointer->Press(_pointerAt);
        _held = true;
        return;
    }
    // Measured from the position the controller is already aiming for, not from the hole, which
    // may lag behind it. Dividing by playground units per pixel turns it into finger travel: 0.35
    // at 0.01 per pixel is 35 pixels.
    Vector2 delta = target - Flat(touch->targetPosition);
    float unit = touch->pixelToPlayground * touch->touchSens;
    Vector2 next = _pointerAt + Vector2{delta.x / unit, delta.y / (unit * touch->heightToWidthCoef)};
    float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    bool onScreen = next.x > w * SCREEN_MARGIN && next.x < w * (1 - SCREEN_MARGIN) &&
                    next.y > h * SCREEN_MARGIN && next.y < h * (1 - SCREEN_MARGIN);
    if (!onScreen) {
        // Lift the finger and grab again in the middle, as a player does at the edge of the screen.
        _pointer->Release();
        _held = false;
        return;
    }
    _pointer->MoveTo(next, 1);
    _pointerAt = next;
}
