#pragma once
// A player made of code: it taps to start, drags the hole to the normal items around the obstacles through
// the same pointer a person uses, closes ads when their close button appears, answers the game-over panel
// (no-thanks, or the revive and its rewarded ad), and counts completed levels.
#include <optional>
#include <string>
#include <vector>

#include "app/RoutePlanner.h"
#include "core/GameScreens.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"

class ConsentDialog;
class GameController;
class LevelItemBehaviour;
class ScriptedPointer;

class Autoplay : public Copyable<Autoplay> {
public:
    // What the bot met on its way, for the run's summary.
    struct Seen {
        int interstitials = 0;
        int rewardedAds = 0;
        int revives = 0;
    };

    // Hole trigger radius: how close the hole's centre may come to an obstacle's edge, plus a margin. With
    // `revive` it steers into an obstacle once in each level that has one, takes the revive offer and
    // watches the rewarded ad; without, it avoids every obstacle and declines the offer.
    Autoplay(ScriptedPointer* pointer, ScreensLayout screens, int levelsToComplete, float holeReach,
             bool revive = false)
        : _pointer(pointer),
          _screens(screens),
          _levelsToComplete(levelsToComplete),
          _holeReach(holeReach),
          _revive(revive) {}

    bool Done() const { return _levelsCompleted >= _levelsToComplete; }
    int LevelsCompleted() const { return _levelsCompleted; }
    const Seen& Met() const { return _seen; }
    // Where the bot is, for the message when it runs out of time: "level 3, stage 2".
    std::string Progress() const;

    void Update() override;

private:
    // Waits out the ad-break screen and full-screen ads, closing them as a player does; true while one is up.
    bool WatchAd();
    void Count(const GameController& game);
    const ConsentDialog* OpenConsentDialog();
    void AnswerRevive(const GameController& game);
    void Tap(const GameObject& target);
    void Steer();
    void Plan(Vector2 hole);
    // The route into the nearest obstacle the hole can swallow, when one is due in this level; true if so.
    bool PlanCrash(Vector2 hole);
    void KeepOutOfObstacles();
    void DragTowards(Vector2 target);

    ScriptedPointer* _pointer;
    ScreensLayout _screens;
    int _levelsToComplete;
    float _holeReach;
    bool _revive;
    int _levelsCompleted = 0;
    Seen _seen;
    // Whether the bot has steered into an obstacle in this level; what the last frame showed.
    bool _crashed = false;
    bool _adShown = false;
    bool _reviveUsed = false;
    bool _completionCounted = false;
    bool _tapped = false;
    int _framesOnGameOver = 0;
    std::vector<Vector2> _route;
    size_t _leg = 0;
    Ref<LevelItemBehaviour> _targetItem;
    int _framesSincePlan = 0;
    // Kept from plan to plan, so that planning reuses its storage.
    std::optional<RoutePlanner> _planner;
    float _plannerStart = 0;
    ComponentsOfType<LevelItemBehaviour> _items;
    ComponentsOfType<ConsentDialog> _consentDialogs;
    std::vector<LevelItemBehaviour*> _targets;
    std::vector<LevelItemBehaviour*> _obstacles;
    std::vector<Circle> _keepOut;
    Vector2 _pointerAt;
    bool _held = false;
};
