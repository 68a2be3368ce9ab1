#pragma once
// Keys and gamepads: a steering direction held now, and the presses of this frame that answer screens.
//
// A ControlSource says what the keys and pads did since the last frame; the ControlInput system asks it
// once per frame, in the platform-events phase, like the pointer. Windowed runs read SDL's keyboard and game
// controllers (SdlControls); headless runs and tests use ScriptedControls.
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"

struct ControlFrame {
    // Held now: x to the right, y up (away from the player); its length is at most 1.
    Vector2 steer;
    // A direction pressed this frame, each axis -1, 0 or 1; zero when none was.
    Vector2 navigate;
    // A step through the focus order: 1 for Tab or the pad's right shoulder, -1 for Shift+Tab or its left
    // shoulder, 0 for none.
    int cycle = 0;
    bool confirm = false;  // the tap: Space, Enter, the pad's south button
    bool back = false;     // Esc, the pad's east or back button
    bool pause = false;    // Esc, the pad's start button: during play, pauses

    bool operator==(const ControlFrame&) const = default;
};

class ControlSource {
public:
    virtual ~ControlSource() = default;
    // Called once per frame.
    virtual ControlFrame Poll() = 0;
};

class ControlInput final : public EngineSystem {
public:
    FrameSlot Slot() const override { return {FramePhase::Input, 1}; }
    void Run() override;

    // Replaces the source; nothing is held until it reports.
    void SetSource(std::unique_ptr<ControlSource> source);
    const ControlFrame& Frame() const { return _frame; }

private:
    std::unique_ptr<ControlSource> _source;
    ControlFrame _frame;
};
