#pragma once
// Taps on interface elements through the scripted pointer, as a finger would: press and release over the
// middle of the element, then the two frames in which the press and the release are read.
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

inline void TapElement(Engine& engine, ScriptedPointer& pointer, const GameObject& element) {
    pointer.Press(element.GetComponent<RectTransform>()->ScreenRect().Center()).Release();
    engine.StepFrames(2);
}
inline void TapElement(Engine& engine, ScriptedPointer& pointer, const Button* button) {
    TapElement(engine, pointer, button->gameObject());
}
