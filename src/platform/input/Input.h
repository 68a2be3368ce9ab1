#pragma once
// The primary pointer (the first touch, or the mouse's left button): whether it went down or up this frame,
// whether it is held, and where it is in pixels from the bottom left of the screen, y up.
//
// A PointerSource says what the pointer did since the last frame; the PointerInput system asks it once per
// frame, in the platform-events phase, so every reader of a frame sees the same state. Headless runs and
// tests use a ScriptedPointer; windowed runs will use the window's events.
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/input/Controls.h"

struct PointerFrame {
    Vector2 position;
    bool held = false;
    bool wentDown = false;
    bool wentUp = false;
};

class PointerSource {
public:
    virtual ~PointerSource() = default;
    // Called once per frame.
    virtual PointerFrame Poll() = 0;
};

class PointerInput final : public EngineSystem {
public:
    FrameSlot Slot() const override { return {FramePhase::Input, 0}; }
    void Run() override;

    // Replaces the source; the pointer keeps its last position and is released.
    void SetSource(std::unique_ptr<PointerSource> source);
    const PointerFrame& Frame() const { return _frame; }

private:
    std::unique_ptr<PointerSource> _source;
    PointerFrame _frame;
};

// The game's view of the pointer, keys and pads. Button 0 is the primary pointer; other buttons are never
// pressed.
class Input {
public:
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    // Pixels, z = 0.
    static Vector3 MousePosition();

    // Installs the source of the current engine's pointer.
    static void SetSource(std::unique_ptr<PointerSource> source);

    // The keys and pads this frame; nothing held or pressed without an engine or a source.
    static const ControlFrame& Controls();
    static void SetControlSource(std::unique_ptr<ControlSource> source);
};
