#pragma once
// Opts a panel into answering keys and pads. While the group's object is active, the topmost group takes
// the frame's navigation, confirm and back (see UiEventSystem): the group on the canvas of the highest
// sorting order, and among those the one shown last. Its buttons are the active, enabled, interactable and
// focusable Buttons at or below its object, outside nested groups.
//   - navigating focuses the nearest of its buttons in that direction on the screen (the first focus, when
//     none is, goes to `firstSelected` or else the first button); the renderer outlines the focused one;
//   - Tab and Shift+Tab step forward and back through its buttons in reading order (rows from the top,
//     each from the left), round from the last to the first;
//   - confirm clicks the focused button; with none focused it invokes onConfirm;
//   - back invokes onBack.
// A screen where the direction keys steer and a press anywhere plays (the start menu) sets `steersWithKeys`:
// directions then never move its focus, having nothing focused is a stop of the Tab order of its own, and
// back with a button focused first goes back to that stop, so that confirm plays again.
// A focused button that stops taking presses (hidden, not interactable) hands the focus back to
// `firstSelected`, or to the first button, the next time the focus is asked for.
//
//   auto* focus = panel->AddComponent<FocusGroup>();
//   focus->firstSelected = continueButton;
//   focus->onBack.Bind(controller, &UIController::NoThanksButton);
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/ui/EventList.h"

class Button;

class FocusGroup : public Copyable<FocusGroup> {
public:
    // Focused when the group opens; without it nothing is until the player navigates.
    Ref<Button> firstSelected;
    EventList<> onConfirm;
    EventList<> onBack;
    bool steersWithKeys = false;

    // The focused button, if any still takes presses; moves the focus as described above.
    Button* Focused();
    // Null clears the focus.
    void Focus(Button* button);
    // Moves the focus one step; `direction` is -1, 0 or 1 on each axis, y up.
    void Navigate(Vector2 direction);
    // Moves the focus `step` places along the Tab order: 1 forward, -1 back.
    void Cycle(int step);
    void Confirm();
    void Back();

    // Above another group means drawn over it: the canvas's sorting order, then the order of showing.
    bool IsAbove(const FocusGroup& other) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    bool Usable(const Button* button) const;
    Button* FirstUsable() const;
    // The usable buttons in reading order.
    std::vector<Button*> TabOrder() const;

    Ref<Button> _focused;
    unsigned long _shownAt = 0;
    // Shown and the first focus not yet taken: it is taken when first asked for, so that an owner may name
    // firstSelected after adding the group to an object already shown.
    bool _opening = false;
};
