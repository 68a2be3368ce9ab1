/*
 * Makes interface elements from a Placement: CreateElement adds a child object and copies the
 * placement onto its RectTransform, and CreateLabel builds on it, adding a Text to the new
 * element.
 */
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

Text* CreateLabel(std::string name, GameObject& parent, const Placement& placement, std::string_view text,
                  int fontSize, Color color, TextAnchor alignment) {
    auto* label = CreateElement(std::move(name), parent, placement)->AddComponent<Text>();
    label->SetText(text);
    label->SetFontSize(fontSize);
    label->SetAlignment(alignment);
    label->SetColor(color);
    // With the flag on, a press could hit the label instead of the graphic it covers.
    label->SetRaycastTarget(false);
    return label;
}
