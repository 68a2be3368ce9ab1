/*
 * Keeps track of the button that keys and pads act on, and turns navigation, Tab, confirm and back
 * into focus moves or event calls. These read the focus through Focused, which settles the opening
 * focus and replaces a button that has become unusable, so they need not check for either. Usable
 * is the one test of which buttons belong, shared by the fallback, the direction search and the
 * Tab order. Each OnEnable begins a new showing with the focus reset and registers the group with
 * UiEventSystem until OnDisable.
 */
#include "platform/ui/FocusGroup.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <limits>

#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiEventSystem.h"

namespace {
// Shared by all groups and raised at each OnEnable, so a larger number means shown later.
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
    // The last condition leaves out buttons below this object whose nearest group is a nested one.
    return button != nullptr && button->IsActiveAndEnabled() && button->Interactable() &&
           button->Focusable() && GroupOf(*button) == this;
}

Button* FocusGroup::FirstUsable() const {
    if (Usable(firstSelected.Get())) return firstSelected.Get();
    // The fallback follows the order of GetComponentsInChildren, not the reading order of
    // TabOrder.
    for (Button* button : gameObject().GetComponentsInChildren<Button>())
        if (Usable(button)) return button;
    return nullptr;
}

Button* FocusGroup::Focused() {
    if (_opening) {
        _opening = false;
        if (!_focused) _focused = firstSelected;
    }
    // An empty focus is left as it is, since having nothing focused is a valid state; only a
    // button that was focused and is no longer usable is replaced, by null if none is left.
    if (_focused && !Usable(_focused.Get())) _focused = FirstUsable();
    return _focused.Get();
}

void FocusGroup::Focus(Button* button) {
    // Ends the opening even when button is null; otherwise the next Focused would put
    // firstSelected in place of this choice.
    _opening = false;
    _focused = button;
}

void FocusGroup::Navigate(Vector2 direction) {
    if (steersWithKeys) return;
    Button* from = Focused();
    // With nothing focused, the first press only places the focus and its direction is not used.
    if (from == nullptr) {
        _focused = FirstUsable();
        return;
    }
    // The nearest button ahead, straying sideways counting double, so a row's neighbour beats a button
    // further along on the diagonal.
    const Vector2 origin = ScreenCentre(*from);
    const Vector2 side{-direction.y, direction.x};
    Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Button* button : gameObject().GetComponentsInChildren<Button>()) {
        if (button == from || !Usable(button)) continue;
        const Vector2 offset = ScreenCentre(*button) - origin;
        const float ahead = Vector2::Dot(offset, direction);
        // Drops buttons behind or level with the current one; if none remains, the focus stays
        // where it is and does not wrap round.
        if (ahead <= 1) continue;
        // Going right, a button 100 ahead and level scores 100, while one 80 ahead and 30 higher
        // scores 80 + 60 = 140 and loses.
        const float score = ahead + 2 * std::fabs(Vector2::Dot(offset, side));
        if (score < bestScore) {
            bestScore = score;
            best = button;
        }
    }
    if (best != nullptr) _focused = best;
}

std::vector<Button*> FocusGroup::TabOrder() const {
    std::vector<std::pair<Vector2, Button*>> buttons;
    for (Button* button : gameObject().GetComponentsInChildren<Button>())
        if (Usable(button)) buttons.emplace_back(ScreenCentre(*button), button);
    // From the top down; then a button joins the row of the one before when its centre lies within half
    // that row's first button's height, and each row reads from the left.
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const auto& a, const auto& b) { return a.first.y > b.first.y; });
    std::vector<Button*> order;
    // Each centre is compared with the row's first button, not its neighbour, so a slanting line
    // does not chain into one row. With a first button 40 high at y 300, one at 290 joins the row,
    // and one at 270 is 30 lower, past the tolerance of 20, and starts the next.
    for (size_t rowStart = 0; rowStart < buttons.size();) {
        const RectTransform* rect = buttons[rowStart].second->gameObject().GetComponent<RectTransform>();
        const float tolerance = rect != nullptr ? rect->ScreenRect().height / 2 : 0;
        size_t rowEnd = rowStart + 1;
        while (rowEnd < buttons.size() && buttons[rowStart].first.y - buttons[rowEnd].first.y <= tolerance)
            ++rowEnd;
        std::stable_sort(buttons.begin() + static_cast<std::ptrdiff_t>(rowStart),
                         buttons.begin() + static_cast<std::ptrdiff_t>(rowEnd),
                         [](const auto& a, const auto& b) { return a.first.x < b.first.x; });
        for (size_t i = rowStart; i < rowEnd; ++i) order.push_back(buttons[i].second);
        rowStart = rowEnd;
    }
    return order;
}

void FocusGroup::Cycle(int step) {
    std::vector<Button*> order = TabOrder();
    // Nothing focused is a stop of its own at the end of the order where it plays; elsewhere it only
    // starts the order.
    if (steersWithKeys) order.push_back(nullptr);
    if (order.empty()) return;
    Button* from = Focused();
    const auto at = std::find(order.begin(), order.end(), from);
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    std::ptrdiff_t next = 0;
    // The remainder of a negative number is negative in C++, hence the second one: from place 0 of
    // 3 with step -1, -1 + 3 gives 2, the last. When the focus is not in the order, a forward step
    // starts at 0 and a backward one at the end.
    if (at != order.end())
        next = ((at - order.begin() + step) % count + count) % count;
    else if (step < 0)
        next = count - 1;
    Focus(order[static_cast<size_t>(next)]);
}

void FocusGroup::Back() {
    if (steersWithKeys && Focused() != nullptr) {
        Focus(nullptr);
        return;
    }
    onBack.Invoke();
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
    // A group without a canvas at or above it is ranked as if on order 0.
    const int myOrder = mine != nullptr ? mine->SortingOrder() : 0;
    const int theirOrder = theirs != nullptr ? theirs->SortingOrder() : 0;
    if (myOrder != theirOrder) return myOrder > theirOrder;
    return _shownAt > other._shownAt;
}

void FocusGroup::OnEnable() {
    _shownAt = ++showings;
    _focused = nullptr;
    _opening = true;
    Engine::Current().System<UiEventSystem>().AddFocusGroup(*this);
}

void FocusGroup::OnDisable() {
    if (UiEventSystem* events = Engine::Current().FindSystem<UiEventSystem>())
        events->RemoveFocusGroup(*this);
}
