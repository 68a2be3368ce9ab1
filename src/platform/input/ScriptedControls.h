#pragma once
// Keys and pads that follow a script, for headless runs and tests:
//
//   ScriptedControls& controls = ScriptedControls::Install();
//   controls.Hold({1, 0}, 30).Press(ScriptedControls::Key::Down).Press(ScriptedControls::Key::Confirm);
//
// Hold keeps a steering direction for its frames and, like a real key, navigates in its first; Press takes
// one frame (a direction key navigates without steering, as a tap of it does); Wait lets go of everything.
// When the script runs out nothing is held.
#include <deque>

#include "platform/input/Controls.h"

class ScriptedControls final : public ControlSource {
public:
    // Escape is the keyboard's Esc: back and pause at once.
    enum class Key { Confirm, Back, Up, Down, Left, Right, Tab, BackTab, Pause, Escape };

    // New scripted controls made the current engine's control source.
    static ScriptedControls& Install();

    // A direction longer than 1 is shortened to 1. Fewer than one frame counts as one.
    ScriptedControls& Hold(Vector2 direction, int frames);
    ScriptedControls& Press(Key key);
    // Zero or fewer frames add nothing.
    ScriptedControls& Wait(int frames);

    // True when every step has been played.
    bool Finished() const { return _steps.empty(); }

    ControlFrame Poll() override;

private:
    struct Step {
        ControlFrame first;  // the step's first frame
        Vector2 steer;       // held through its later frames
        int frames;
    };

    std::deque<Step> _steps;
    int _framesIntoStep = 0;
};

// The direction's sign on each axis: what a newly pressed direction navigates by.
Vector2 NavigationOf(Vector2 direction);
