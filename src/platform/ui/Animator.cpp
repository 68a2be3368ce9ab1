/*
 * Plays clips by recording requests first and acting on them once per frame. SetTrigger and
 * Restart only set a pending clip index; AnimatorSystem::Run then calls Advance, which starts the
 * pending clip or adds the delta to the playing one, and both ways end in Sample. Triggers refer
 * to clips by index into _clips, which only grows at its end, so an index stays valid. OnEnable
 * registers the animator with the system and OnDisable takes it out, even in the middle of a Run.
 */
#include "platform/ui/Animator.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/engine/Debug.h"
#include "platform/engine/FrameTimer.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"

namespace {
FrameTimer g_interface("interface");
AnimationClip Checked(AnimationClip clip) {
    // Negated so that a NaN duration is caught too. Sample subtracts the duration of a looping
    // clip until the time falls below it, which would never end with 0.
    if (!(clip.duration > 0)) {
        if (clip.loop)
            Debug::LogWarning("Animator: the looping clip '" + clip.name +
                              "' has no duration and will not loop");
        clip.duration = 0;
        clip.loop = false;
    }
    return clip;
}
}  // namespace

int Animator::StringToHash(std::string_view name) {
    // FNV-1a: stable across runs and platforms.
    std::uint32_t hash = 2166136261u;
    for (char c : name) {
        // Without the cast a byte above 127 would be sign-extended where char is signed, and the
        // hash would differ between platforms.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return static_cast<int>(hash);
}

void Animator::SetDefaultClip(AnimationClip clip) {
    if (_defaultClip == NONE) {
        _clips.push_back(Checked(std::move(clip)));
        _defaultClip = static_cast<int>(_clips.size()) - 1;
    } else {
        _clips[static_cast<size_t>(_defaultClip)] = Checked(std::move(clip));
    }
    // Covers an animator enabled before it had a default clip; one that has a clip playing,
    // finished or pending is not disturbed.
    if (IsActiveAndEnabled() && _currentClip == NONE && _pendingClip == NONE) _pendingClip = _defaultClip;
}

void Animator::AddTrigger(std::string_view trigger, AnimationClip clip) {
    int id = StringToHash(trigger);
    // Compared by hash, so a different name with the same hash counts as taken too.
    if (std::any_of(_triggers.begin(), _triggers.end(), [&](const Trigger& t) { return t.id == id; })) {
        Debug::LogWarning("Animator on '" + Name() + "': the trigger '" + std::string(trigger) +
                          "' is already taken, its new clip is not added");
        return;
    }
    _clips.push_back(Checked(std::move(clip)));
    _triggers.push_back({id, std::string(trigger), static_cast<int>(_clips.size()) - 1});
}

void Animator::SetTrigger(int id) {
    SetTrigger(id, {});
}

void Animator::SetTrigger(std::string_view trigger) {
    SetTrigger(StringToHash(trigger), trigger);
}

void Animator::SetTrigger(int id, std::string_view name) {
    auto it = std::find_if(_triggers.begin(), _triggers.end(), [&](const Trigger& t) { return t.id == id; });
    // Prefers the caller's name, then the registered one, and falls back to the number, such as
    // "#42".
    auto label = [&] {
        if (!name.empty()) return std::string(name);
        if (it != _triggers.end()) return it->name;
        std::string number = std::to_string(id);
        return number.insert(0, 1, '#');
    };
    if (!IsActiveAndEnabled()) {
        Debug::LogWarning("Animator on '" + Name() + "': the trigger '" + label() +
                          "' is ignored, the animator is not active");
        return;
    }
    if (it == _triggers.end()) {
        Debug::LogWarning("Animator on '" + Name() + "': there is no trigger '" + label() + "'");
        return;
    }
    // Only recorded here, so of several triggers set before the next advance the last one wins.
    _pendingClip = it->clip;
}

const AnimationClip* Animator::CurrentClip() const {
    return _currentClip != NONE ? &_clips[static_cast<size_t>(_currentClip)] : nullptr;
}

float Animator::NormalizedTime() const {
    const AnimationClip* clip = CurrentClip();
    if (clip == nullptr) return 0;
    // A clip without duration counts as finished, which also avoids dividing by 0.
    return clip->duration > 0 ? std::min(_time / clip->duration, 1.0f) : 1.0f;
}

void Animator::Restart() {
    _pendingClip = _defaultClip;
    _currentClip = NONE;
    _playing = false;
    _time = 0;
}

void Animator::OnEnable() {
    Restart();
    Engine::Current().System<AnimatorSystem>().Add(*this);
}

void Animator::OnDisable() {
    // _currentClip is kept, so CurrentClip still returns the clip until OnEnable restarts.
    _pendingClip = NONE;
    _playing = false;
    if (auto* system = Engine::Current().FindSystem<AnimatorSystem>()) system->Remove(*this);
}

void Animator::Advance(float deltaTime) {
    if (_pendingClip != NONE) {
        // The pending index is cleared before the clip's function runs, so a trigger set inside it
        // survives for the next advance.
        PlayClip(std::exchange(_pendingClip, NONE));
    } else if (_playing) {
        _time += deltaTime;
        Sample();
    }
}

void Animator::PlayClip(int clip) {
    _currentClip = clip;
    _playing = true;
    _time = 0;
    Sample();
}

void Animator::Sample() {
    // Summed frame deltas land a hair short of a whole duration; a clip of n frames still ends on its n-th.
    constexpr float END_TOLERANCE = 1e-5f;
    // The clip's own function may set a trigger, disable the animator or destroy it: look again after each
    // call.
    Ref<Animator> alive(this);
    const int playing = _currentClip;
    const AnimationClip& clip = _clips[static_cast<size_t>(playing)];
    if (clip.loop) {
        while (_time + END_TOLERANCE >= clip.duration) {
            // A long frame can take several turns: with duration 0.5 and time 1.2 the event is
            // raised twice and 0.2 remains. The max is for a time just short of the duration,
            // which the tolerance lets through and which would otherwise turn negative.
            _time = std::max(0.0f, _time - clip.duration);
            if (!clip.endEvent.empty()) gameObject().SendMessage(clip.endEvent);
            if (!alive || !_playing || _currentClip != playing) return;
        }
    } else if (_time + END_TOLERANCE >= clip.duration) {
        // Playback is stopped before the calls out, so nothing they do is overwritten afterwards.
        // A clip of duration 0 ends here on its first sample and never reaches the division below.
        _playing = false;
        _time = clip.duration;
        if (clip.sample) clip.sample(*this, 1.0f);
        if (alive && IsActiveAndEnabled() && !clip.endEvent.empty()) gameObject().SendMessage(clip.endEvent);
        return;
    }
    if (clip.sample) clip.sample(*this, _time / clip.duration);
}

void AnimatorSystem::Run() {
    TimedScope timed(g_interface);
    float delta = Time::DeltaTime();
    _advancing = true;
    // Goes by index and reads the size anew, because Advance may enable another animator and grow
    // the vector; that one is advanced in the same run.
    for (size_t i = 0; i < _animators.size(); ++i)
        if (Animator* animator = _animators[i]) animator->Advance(delta);
    _advancing = false;
    std::erase(_animators, nullptr);
}

void AnimatorSystem::Add(Animator& animator) {
    if (std::find(_animators.begin(), _animators.end(), &animator) == _animators.end())
        _animators.push_back(&animator);
}

void AnimatorSystem::Remove(Animator& animator) {
    auto it = std::find(_animators.begin(), _animators.end(), &animator);
    if (it == _animators.end()) return;
    // Erasing during the run would shift the next animator into this slot and the loop would skip
    // it, so the slot is emptied and Run erases it at the end.
    if (_advancing) {
        *it = nullptr;
    } else {
        _animators.erase(it);
    }
}
