#pragma once
// Turns the pointer into interface events, once per frame in the platform-events phase (right after the
// pointer is read, before any component's frame call):
//   - a press goes to the topmost raycast target under the pointer: canvases by sorting order, then drawing
//     order within a canvas (a later sibling and a deeper child are on top). Only active, enabled graphics
//     with the raycast-target flag count, and not those whose press would go to a button that is not
//     interactable, so the press falls through them; any other raycast target takes the press, even with
//     nothing there to receive it;
//   - the press is delivered to the nearest object at or above that graphic with an active and enabled
//     Button or PointerDownHandler: its pointer-down handlers are called at once;
//   - a click follows when the pointer is released over the same receiver, and its button is still active,
//     enabled and interactable. A tap (press, then release) therefore clicks in the frame of the release.
// Keys and pads (the frame's navigation, Tab steps, confirm and back) go to the topmost active FocusGroup, if any.
// Canvases and focus groups register themselves here while they are active and enabled; the renderer draws
// canvases in the same order and outlines the focused button.
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

class Button;
class Canvas;
class FocusGroup;
class Graphic;

class UiEventSystem final : public EngineSystem {
public:
    FrameSlot Slot() const override { return {FramePhase::Input, 2}; }
    void Run() override;

    // Lowest sorting order first; among equal orders, the canvas made first.
    const std::vector<Canvas*>& CanvasesInDrawOrder();
    // The graphic that a press at this pixel would hit, or null.
    Graphic* RaycastTop(Vector2 pixel);
    // The group that keys and pads answer, or null.
    FocusGroup* TopFocusGroup();
    // The top group's focused button, or null.
    Button* FocusedButton();

private:
    friend class Canvas;
    friend class FocusGroup;
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    void AddFocusGroup(FocusGroup& group);
    void RemoveFocusGroup(FocusGroup& group);
    void Press(Vector2 pixel);
    void Release(Vector2 pixel);

    std::vector<Canvas*> _canvases;
    std::vector<FocusGroup*> _focusGroups;
    Ref<GameObject> _pressReceiver;
};
