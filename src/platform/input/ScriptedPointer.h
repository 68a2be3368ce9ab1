#pragma once
// A pointer that follows a script, one step after another, for headless runs and tests:
//
//   ScriptedPointer& pointer = ScriptedPointer::Install();
//   pointer.Press({540, 400}).MoveTo({540, 900}, 10).Release().Wait(30);
//
// Press and Release take one frame each; MoveTo moves in equal steps over its frames, arriving in the last;
// Wait keeps the pointer as it is. Steps may be added at any time; when the script runs out the pointer stays
// where it is, held or not.
#include <deque>
#include <string_view>

#include "platform/input/Input.h"

class ScriptedPointer final : public PointerSource {
public:
    enum class Action { Press, Release, MoveTo, Wait };

    // A new scripted pointer made the current engine's pointer source.
    static ScriptedPointer& Install();

    ScriptedPointer& Press(Vector2 at);
    ScriptedPointer& Release();
    // Fewer than one frame counts as one.
    ScriptedPointer& MoveTo(Vector2 to, int frames);
    // Zero or fewer frames add nothing.
    ScriptedPointer& Wait(int frames);

    // True when every step has been played.
    bool Finished() const { return _steps.empty(); }

    PointerFrame Poll() override;

private:
    struct Step {
        Action action;
        Vector2 target;
        int frames;
    };

    std::deque<Step> _steps;
    int _framesIntoStep = 0;
    Vector2 _moveStart;
    PointerFrame _state;
};

std::string_view ToString(ScriptedPointer::Action action);
