/*
 * Routes each frame's pointer and control input to interface objects. A hit test walks the
 * canvases from the top down and yields one graphic; a climb through that graphic's ancestors then
 * finds the object that receives the press. Press remembers this receiver and Release compares
 * against it, so a click needs both calls in that order. Controls bypass the hit test and go to
 * the top focus group. Canvases and groups are held as plain pointers, so each must be removed
 * before it is destroyed.
 */
#include "platform/ui/UiEventSystem.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/RectTransform.h"

namespace {

// Interactable is not checked here, so a locked button still counts as a receiver;
// LetsPressesThrough deals with that case.
bool ReceivesPresses(const Component& c) {
    return c.IsActiveAndEnabled() && (dynamic_cast<const Button*>(&c) != nullptr ||
                                      dynamic_cast<const PointerDownHandler*>(&c) != nullptr);
}

GameObject* PressReceiver(GameObject& hit) {
    for (Transform* t = &hit.transform(); t != nullptr; t = t->Parent()) {
        const auto& components = t->gameObject().Components();
        if (std::any_of(components.begin(), components.end(),
                        [](const auto& c) { return ReceivesPresses(*c); }))
            return &t->gameObject();
    }
    return nullptr;
}

// A receiver whose only business with presses is a button that is not interactable lets them through.
bool LetsPressesThrough(const GameObject& receiver) {
    bool lockedButton = false;
    for (const auto& c : receiver.Components()) {
        if (!c->IsActiveAndEnabled()) continue;
        // An active handler settles it wherever it sits in the component list: the object keeps
        // the press even beside a locked button.
        if (dynamic_cast<const PointerDownHandler*>(c.get()) != nullptr) return false;
        if (const auto* button = dynamic_cast<const Button*>(c.get()))
            lockedButton = lockedButton || !button->Interactable();
    }
    return lockedButton;
}

bool TakesPress(Graphic& graphic, Vector2 pixel) {
    if (!graphic.IsActiveAndEnabled() || !graphic.RaycastTarget()) return false;
    const RectTransform* rect = graphic.rectTransform();
    if (rect == nullptr || !rect->ContainsScreenPoint(pixel)) return false;
    const GameObject* receiver = PressReceiver(graphic.gameObject());
    // Without a receiver the graphic still takes the press, which is how a plain backdrop shields
    // what lies beneath it.
    return receiver == nullptr || !LetsPressesThrough(*receiver);
}

// Walks the subtree in reverse drawing order: children last to first, each before its parent.
Graphic* TopmostIn(const Transform& node, Vector2 pixel, bool isCanvasRoot) {
    const GameObject& object = node.gameObject();
    if (!object.ActiveInHierarchy()) return nullptr;
    // A nested canvas has its own entry in the canvas list; walking it here too would test it at
    // its parent's depth. The root is exempt, or no canvas could be hit.
    if (!isCanvasRoot && object.GetComponent<Canvas>() != nullptr) return nullptr;  // sorted on its own
    const auto& children = node.Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (Graphic* hit = TopmostIn(**it, pixel, false)) return hit;
    const auto& components = object.Components();
    for (auto it = components.rbegin(); it != components.rend(); ++it)
        if (auto* graphic = dynamic_cast<Graphic*>(it->get());
            graphic != nullptr && TakesPress(*graphic, pixel))
            return graphic;
    return nullptr;
}

// Calls fn for each active and enabled component of type T on the object; fn may add components or destroy
// the object.
template <class T, class Fn>
void ForEachActive(GameObject& object, Fn fn) {
    Ref<GameObject> alive(&object);
    // Indexing and rereading the size each pass survive a component list that grows during fn;
    // components added meanwhile are visited too.
    for (size_t i = 0; alive && i < object.Components().size(); ++i) {
        Component* c = object.Components()[i].get();
        if (auto* t = dynamic_cast<T*>(c); t != nullptr && c->IsActiveAndEnabled()) fn(*t);
    }
}

}  // namespace

void UiEventSystem::Run() {
    Vector3 position = Input::MousePosition();
    // Press runs before Release, so a tap that begins and ends within one frame still clicks.
    if (Input::GetMouseButtonDown(0)) Press({position.x, position.y});
    if (Input::GetMouseButtonUp(0)) Release({position.x, position.y});

    const ControlFrame& controls = Input::Controls();
    // Looked up after the pointer calls, since their handlers may open or close a group.
    FocusGroup* group = TopFocusGroup();
    if (group == nullptr) return;
    // Each answer may close the group, so it is looked up again after each.
    if (controls.navigate != Vector2{}) group->Navigate(controls.navigate);
    if (controls.cycle != 0) group->Cycle(controls.cycle);
    if (controls.confirm) group->Confirm();
    if (controls.back && (group = TopFocusGroup()) != nullptr) group->Back();
}

void UiEventSystem::AddFocusGroup(FocusGroup& group) {
    if (std::find(_focusGroups.begin(), _focusGroups.end(), &group) == _focusGroups.end())
        _focusGroups.push_back(&group);
}

void UiEventSystem::RemoveFocusGroup(FocusGroup& group) {
    std::erase(_focusGroups, &group);
}

FocusGroup* UiEventSystem::TopFocusGroup() {
    FocusGroup* top = nullptr;
    for (FocusGroup* group : _focusGroups)
        if (top == nullptr || group->IsAbove(*top)) top = group;
    return top;
}

Button* UiEventSystem::FocusedButton() {
    FocusGroup* group = TopFocusGroup();
    return group != nullptr ? group->Focused() : nullptr;
}

void UiEventSystem::AddCanvas(Canvas& canvas) {
    if (std::find(_canvases.begin(), _canvases.end(), &canvas) == _canvases.end())
        _canvases.push_back(&canvas);
}

void UiEventSystem::RemoveCanvas(Canvas& canvas) {
    std::erase(_canvases, &canvas);
}

const std::vector<Canvas*>& UiEventSystem::CanvasesInDrawOrder() {
    // Sorted on every call because orders can change between calls. The instance id settles ties,
    // which std::sort would otherwise leave in no fixed order: orders 0, 1000, 0 with ids 7, 3, 5
    // come out as ids 5, 7, 3.
    std::sort(_canvases.begin(), _canvases.end(), [](const Canvas* a, const Canvas* b) {
        if (a->SortingOrder() != b->SortingOrder()) return a->SortingOrder() < b->SortingOrder();
        return a->GetInstanceID() < b->GetInstanceID();
    });
    return _canvases;
}

Graphic* UiEventSystem::RaycastTop(Vector2 pixel) {
    const auto& canvases = CanvasesInDrawOrder();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
        if (Graphic* hit = TopmostIn((*it)->transform(), pixel, true)) return hit;
    return nullptr;
}

void UiEventSystem::Press(Vector2 pixel) {
    _pressReceiver = nullptr;
    Graphic* hit = RaycastTop(pixel);
    GameObject* receiver = hit != nullptr ? PressReceiver(hit->gameObject()) : nullptr;
    if (receiver == nullptr) return;
    // Stored before the handlers run, as a Ref, because a handler may destroy the receiver.
    _pressReceiver = receiver;
    PointerEventData data{pixel};
    ForEachActive<PointerDownHandler>(*receiver,
                                      [&](PointerDownHandler& handler) { handler.OnPointerDown(data); });
}

void UiEventSystem::Release(Vector2 pixel) {
    GameObject* pressed = _pressReceiver.Get();
    // Cleared before any click runs, so one press leads to at most one release.
    _pressReceiver = nullptr;
    if (pressed == nullptr) return;
    Graphic* hit = RaycastTop(pixel);
    // Receivers are compared, not graphics: pressing a button's caption and releasing over its
    // background still clicks.
    if (hit == nullptr || PressReceiver(hit->gameObject()) != pressed) return;
    ForEachActive<Button>(*pressed, [](Button& button) {
        // Still needed after the hit test: an object with a handler keeps presses even when its
        // button is locked, and an earlier onClick may have locked this one.
        if (button.Interactable()) button.onClick.Invoke();
    });
}
