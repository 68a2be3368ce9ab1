#pragma once
// Programmatic animation: clips are functions of normalized time, started by named triggers.
//
//   auto pose = [](Animator& animator, float t) { /* set the pose at t */ };
//   animator->AddTrigger("Hide", {"hide", 0.4f, false, pose, "AnimationCallback"});
//   animator->SetTrigger(Animator::StringToHash("Hide"));
//
// All animators advance once per frame, after the routines, by the frame's scaled delta. A trigger set
// during a frame starts its clip in that frame's advance, sampled at time 0; later advances sample it at
// elapsed / duration until it reaches 1. At the end the clip's end event, if it names one, is delivered
// as a message to the animator's object (any component may register a handler under that name); a looping
// clip raises it at every turn and goes on, any other clip stops at its last pose. A trigger interrupts the
// clip that plays, without its end event. Whenever the animator becomes enabled it forgets pending triggers
// and starts over from its default clip (or stands still without one).
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"

class Animator;

struct AnimationClip {
    std::string name;
    float duration = 0;  // seconds; 0 plays the last pose at once
    bool loop = false;
    std::function<void(Animator&, float normalizedTime)> sample;
    std::string endEvent;
};

class Animator : public Copyable<Animator> {
public:
    // The identifier of a trigger name; the same name always gives the same identifier.
    static int StringToHash(std::string_view name);

    void SetDefaultClip(AnimationClip clip);
    // A trigger name used twice, or a looping clip without duration, is logged; the clip is then not added,
    // or added without the loop.
    void AddTrigger(std::string_view trigger, AnimationClip clip);
    // An unknown trigger, or one set while the animator is not active and enabled, is logged and ignored.
    void SetTrigger(int id);
    void SetTrigger(std::string_view trigger);
    // Starts over from the default clip, as on becoming enabled: pending triggers and the clip playing are
    // dropped, the latter without its end event.
    void Restart();

    // The clip playing (or standing at its last pose), or null.
    const AnimationClip* CurrentClip() const;
    float NormalizedTime() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimatorSystem;

    static constexpr int NONE = -1;

    struct Trigger {
        int id;
        std::string name;
        int clip;
    };

    // The name, when the caller has it, makes warnings readable.
    void SetTrigger(int id, std::string_view name);
    void Advance(float deltaTime);
    void PlayClip(int clip);
    // Samples the clip at the current time, raising its end event when it is over.
    void Sample();

    // A deque keeps clips in place while a clip's own function adds more.
    std::deque<AnimationClip> _clips;
    std::vector<Trigger> _triggers;
    int _defaultClip = NONE;
    int _pendingClip = NONE;
    int _currentClip = NONE;
    bool _playing = false;
    float _time = 0;
};

// Advances every active animator after the routines of each frame.
class AnimatorSystem final : public EngineSystem {
public:
    FrameSlot Slot() const override { return {FramePhase::LateUpdate, 1}; }
    void Run() override;
    void Add(Animator& animator);
    void Remove(Animator& animator);

private:
    std::vector<Animator*> _animators;  // null where removed during an advance
    bool _advancing = false;
};
