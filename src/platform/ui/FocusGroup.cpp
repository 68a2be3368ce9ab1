/*
 * Tracks which button of a panel holds the focus and turns navigation, confirm and showing into
 * changes of it. Enabling stamps the group with a running number, forgets the old focus and
 * registers with the event system; the first focus is then taken lazily in Focused, which Navigate
 * and Confirm both go through. Buttons are found and tested afresh on each call, so hiding,
 * locking or reparenting one needs no notice to the group.
 */
#include "platform/ui/FocusGroup.h"

#include <cmath>
#include <limits>

#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiEventSystem.h"

namespace {
// Shared by all groups and incremented before use, so the first showing is 1 and a later one has
// the greater number.
unsigned long showings = 0;

Vector2 ScreenCentre(const Button& button) {
    const RectTransform* rect = button.gameObject().GetComponent<RectTransform>();
    if (rect == nullptr) return {};
    const Rect r = rect->ScreenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}

const Canvas* CanvasOf(const Component& component) {
    for (Transform* t = &component.transform(); t != nullptr; t = t->Parent())
        if (const auto* canvas = t->gameObject().GetComponent<Canvas>()) return canvas;
    return nullptr;
}

// The group a button answers to: the nearest one at or above it.
const FocusGroup* GroupOf(const Button& button) {
    for (Transform* t = &button.transform(); t != nullptr; t = t->Parent())
        if (const auto* group = t->gameObject().GetComponent<FocusGroup>()) return group;
    return nullptr;
}
}  // namespace

bool FocusGroup::Usable(const Button* button) const {
    // The last test drops buttons of nested groups, which a search through the children also
    // returns.
    return button != nullptr && button->IsActiveAndEnabled() && button->Interactable() &&
           button->Focusable() && GroupOf(*button) == this;
}

Button* FocusGroup::FirstUsable() const {
    if (Usable(firstSelected.Get())) return firstSelected.Get();
    for (Button* button : gameObject().GetComponentsInChildren<Button>())
        if (Usable(button)) return button;
    return nullptr;
}

Button* FocusGroup::Focused() {
    if (_opening) {
        _opening = false;
        if (!_focused) _focused = firstSelected;
    }
    // Only a focus already held is handed on. A group with none stays without, which lets Confirm
    // reach onConfirm.
    if (_focused && !Usable(_focused.Get())) _focused = FirstUsable();
    return _focused.Get();
}

void FocusGroup::Focus(Button* button) {
    _opening = false;
    _focused = button;
}

void FocusGroup::Navigate(Vector2 direction) {
    Button* from = Focused();
    if (from == nullptr) {
        _focused = FirstUsable();
        return;
    }
    // The nearest button ahead, straying sideways counting double, so a row's neighbour beats a button
    // further along on the diagonal.
    const Vector2 origin = ScreenCentre(*from);
    // The direction turned a quarter: right {1, 0} gives {0, 1}.
    const Vector2 side{-direction.y, direction.x};
    Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Button* button : gameObject().GetComponentsInChildren<Button>()) {
        if (button == from || !Usable(button)) continue;
        const Vector2 offset = ScreenCentre(*button) - origin;
        const float ahead = Vector2::Dot(offset, direction);
        // Skips buttons behind, level with, or at most one pixel ahead of the current one.
        if (ahead <= 1) continue;
        // Going right, an offset of {100, 0} scores 100, while {60, 30} scores 60 + 2 * 30 = 120
        // and loses.
        const float score = ahead + 2 * std::fabs(Vector2::Dot(offset, side));
        if (score < bestScore) {
            bestScore = score;
            best = button;
        }
    }
    // With nothing ahead the focus stays put; it does not wrap round.
    if (best != nullptr) _focused = best;
}

void FocusGroup::Confirm() {
    if (Button* button = Focused())
        button->onClick.Invoke();
    else
        onConfirm.Invoke();
}

bool FocusGroup::IsAbove(const FocusGroup& other) const {
    const Canvas* mine = CanvasOf(*this);
    const Canvas* theirs = CanvasOf(other);
    // A group without a canvas competes as if its order were 0.
    const int myOrder = mine != nullptr ? mine->SortingOrder() : 0;
    const int theirOrder = theirs != nullptr ? theirs->SortingOrder() : 0;
    if (myOrder != theirOrder) return myOrder > theirOrder;
    return _shownAt > other._shownAt;
}

void FocusGroup::OnEnable() {
    _shownAt = ++showings;
    // A panel shown again starts from firstSelected, not from where the player left it.
    _focused = nullptr;
    _opening = true;
    Engine::Current().System<UiEventSystem>().AddFocusGroup(*this);
}

void FocusGroup::OnDisable() {
    if (UiEventSystem* events = Engine::Current().FindSystem<UiEventSystem>())
        events->RemoveFocusGroup(*this);
}
