#pragma once
// Scale tweens on the frame clock (game time, so they hold while the time scale is 0), advanced in frame
// step 6 (Engine.h) after the delayed calls.
//
//   Tweens::ScaleTo(gates, {1, 0, 1}, 0.4f, Ease::OutCubic, [&] { gates.SetLocalScale(Vector3::Zero()); });
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"

enum class Ease { Linear, InCubic, OutCubic, InOutCubic };
std::string_view ToString(Ease ease);
// The eased progress for t in 0..1; 0 and 1 map to themselves.
float Evaluate(Ease ease, float t);

struct TweenHandle {
    std::uint64_t id = 0;
    bool operator==(const TweenHandle&) const = default;
};

class Tweens final : public EngineSystem {
public:
    // Tweens the local scale of target from its current value to `to` over `seconds`, starting with the
    // next frame. The last step sets `to` exactly, then onComplete runs once. Destroying the target's
    // object kills the tween without calling onComplete.
    static TweenHandle ScaleTo(Transform& target, Vector3 to, float seconds, Ease ease,
                               std::function<void()> onComplete = {});
    // Stops the tween where it is, without calling onComplete. True when it was playing.
    static bool Kill(TweenHandle handle);
    static bool IsPlaying(TweenHandle handle);

    FrameSlot Slot() const override { return {FramePhase::LateUpdate, 4}; }
    void Run() override;

private:
    struct Tween {
        std::uint64_t id;  // 0 once finished or killed
        Ref<GameObject> owner;
        Transform* target;  // valid while owner is alive
        Vector3 from;
        Vector3 to;
        double startTime;
        float seconds;
        std::uint64_t startFrame;
        Ease ease;
        std::function<void()> onComplete;
    };

    static Tweens& Current();
    Tween* Find(TweenHandle handle);

    std::vector<Tween> _tweens;  // kept between frames so steady play allocates nothing
    std::uint64_t _nextId = 1;
};
