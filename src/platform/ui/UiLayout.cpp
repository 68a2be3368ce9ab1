#include "platform/ui/UiLayout.h"

#include <utility>

#include "platform/ui/RectTransform.h"

GameObject* CreateElement(std::string name, GameObject& parent, const Placement& placement) {
    GameObject* object = GameObject::Create(std::move(name), &parent.transform());
    auto* rect = object->AddComponent<RectTransform>();
    rect->SetAnchorMin(placement.anchorMin);
    rect->SetAnchorMax(placement.anchorMax);
    rect->SetPivot(placement.pivot);
    rect->SetAnchoredPosition(placement.position);
    rect->SetSizeDelta(placement.size);
    return object;
}
