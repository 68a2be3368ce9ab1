/*
 * Moves local scales along easing curves over game time. ScaleTo appends an entry to a list, Run
 * advances the entries once per frame, and handles find them again by id. An entry that finishes,
 * is killed or loses its owner is marked with id 0 and leaves the list at the end of Run.
 */
#include "platform/framework/Tweens.h"

#include "platform/engine/GameObject.h"
#include "platform/framework/DelayedCalls.h"

std::string_view ToString(Ease ease) {
    switch (ease) {
        case Ease::Linear:
            return "Linear";
        case Ease::InCubic:
            return "InCubic";
        case Ease::OutCubic:
            return "OutCubic";
        case Ease::InOutCubic:
            return "InOutCubic";
    }
    return "Unknown";
}

float Evaluate(Ease ease, float t) {
    t = Mathf::Clamp01(t);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        // Two cubic halves that meet at 0.5: t = 0.25 gives 4 * 0.015625 = 0.0625, and t = 0.75
        // gives u = 0.5 and 1 - 0.0625 = 0.9375.
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            const float u = 2.0f - 2.0f * t;
            return 1.0f - u * u * u / 2.0f;
        }
    }
    return t;
}

Tweens& Tweens::Current() {
    return Engine::Current().System<Tweens>();
}

TweenHandle Tweens::ScaleTo(Transform& target, Vector3 to, float seconds, Ease ease,
                            std::function<void()> onComplete) {
    Tweens& self = Current();
    const TimeState& clock = Engine::Current().Clock();
    const std::uint64_t id = self._nextId++;
    self._tweens.push_back(Tween{id, Ref<GameObject>(&target.gameObject()), &target, target.LocalScale(), to,
                                 clock.gameTime, seconds, clock.frameCount, ease, std::move(onComplete)});
    return {id};
}

Tweens::Tween* Tweens::Find(TweenHandle handle) {
    // Retired entries carry id 0 until Run erases them, so an empty handle would otherwise match
    // one of them.
    if (handle.id == 0) return nullptr;
    for (Tween& tween : _tweens)
        if (tween.id == handle.id) return &tween;
    return nullptr;
}

bool Tweens::Kill(TweenHandle handle) {
    Tween* tween = Current().Find(handle);
    if (tween == nullptr) return false;
    // Marked rather than erased, because a completion may call this while Run is walking the list
    // by index.
    tween->id = 0;
    tween->onComplete = nullptr;
    return true;
}

bool Tweens::IsPlaying(TweenHandle handle) {
    Tween* tween = Current().Find(handle);
    return tween != nullptr && tween->owner != nullptr;
}

void Tweens::Run() {
    const TimeState& clock = Engine::Current().Clock();
    // Index walk over the tweens present now: a completion may start new ones, which begin next frame.
    const size_t count = _tweens.size();
    for (size_t i = 0; i < count; ++i) {
        Tween& tween = _tweens[i];
        if (tween.id == 0 || tween.startFrame == clock.frameCount) continue;
        if (tween.owner == nullptr) {
            tween.id = 0;
            tween.onComplete = nullptr;
            continue;
        }
        const double elapsed = clock.gameTime - tween.startTime;
        // A duration of 0 fails this test at once, so the division is never reached and the tween
        // completes on its first step.
        if (elapsed < tween.seconds) {
            const float k = Evaluate(tween.ease, static_cast<float>(elapsed / tween.seconds));
            tween.target->SetLocalScale(tween.from + (tween.to - tween.from) * k);
            continue;
        }
        tween.target->SetLocalScale(tween.to);
        tween.id = 0;
        // Moved out before the call: the completion may start a tween, and the growing list could
        // then move its entries and leave `tween` dangling.
        std::function<void()> onComplete = std::move(tween.onComplete);
        if (onComplete) onComplete();
    }
    std::erase_if(_tweens, [](const Tween& tween) { return tween.id == 0; });
}
