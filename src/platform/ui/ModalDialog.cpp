/*
 * Assembles a modal dialog out of ordinary interface elements. The constructor builds a root with
 * its own canvas, scaler and focus group, then a full-size backdrop and a centred card; Label and
 * AddButton afterwards hang elements on whatever parent the caller names. The object keeps plain
 * pointers to the root, card and focus group, and the buttons need no registration because the
 * focus group finds them through the hierarchy.
 */
#include "platform/ui/ModalDialog.h"

#include <memory>
#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiLayout.h"

namespace {

// With the match of 0.5 set below, a 540 x 1920 screen has ratios 0.5 and 1, giving a factor of
// about 0.71.
constexpr Vector2 REFERENCE_RESOLUTION{1080, 1920};
constexpr Color BACKDROP{0.02f, 0.03f, 0.08f, 0.7f};

// The painter shapes images by their picture's name; the picture itself is one white pixel, tinted.
std::shared_ptr<const Sprite> RoundedPicture() {
    // Built on the first call and shared by every rounded image after that; the tint is set on the
    // image, so one picture serves all colours.
    static const std::shared_ptr<const Sprite> picture = [] {
        auto pixel = std::make_shared<Texture2D>(1, 1);
        pixel->SetPixel(0, 0, Color::White());
        return std::make_shared<const Sprite>(
            Sprite{"ui/dialog_rounded", std::move(pixel), Rect(0, 0, 1, 1)});
    }();
    return picture;
}

Image* AddImage(GameObject& object, Color color, bool rounded, bool takesPresses) {
    auto* image = object.AddComponent<Image>();
    // An image that is not rounded keeps no sprite and so is a plain rectangle.
    if (rounded) image->SetSprite(RoundedPicture());
    image->SetColor(color);
    image->SetRaycastTarget(takesPresses);
    return image;
}

}  // namespace

ModalDialog::ModalDialog(std::string name, Vector2 cardSize, Color cardColor) {
    root = GameObject::Create(std::move(name));
    root->DontDestroyOnLoad();
    root->AddComponent<Canvas>()->SetSortingOrder(SORTING_ORDER);
    auto* scaler = root->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution(REFERENCE_RESOLUTION);
    scaler->SetMatchWidthOrHeight(0.5f);
    // Created before the card so that it lies beneath it. It has no press receiver, yet as a
    // raycast target it still stops presses from reaching the screens behind.
    AddImage(*CreateElement("Backdrop", *root, Fill()), BACKDROP, false, true);
    card = CreateElement("Card", *root, Centered({}, cardSize));
    AddImage(*card, cardColor, true, true);
    // On the root, so that a button added anywhere below finds this group. The first focus is
    // taken only when asked for, which leaves the owner time to set firstSelected.
    focus = root->AddComponent<FocusGroup>();
}

Text* ModalDialog::Label(GameObject* parent, std::string name, Vector2 position, Vector2 size,
                         std::string_view text, int fontSize, Color color) const {
    return CreateLabel(std::move(name), *parent, Centered(position, size), text, fontSize, color);
}

Button* ModalDialog::AddButton(GameObject* parent, std::string name, Vector2 position, Vector2 size,
                               Color color, std::string_view caption, int fontSize) const {
    GameObject* object = CreateElement(name, *parent, Centered(position, size));
    AddImage(*object, color, true, true);
    auto* button = object->AddComponent<Button>();
    // A child of the button, centred on it and 12 units narrower at each side: a 500 wide button
    // gets a 476 wide caption.
    Label(object, name + "Caption", {}, {size.x - 24, size.y}, caption, fontSize, Color::White());
    return button;
}

Text* ModalDialog::Caption(const Button& button) {
    return button.gameObject().GetComponentInChildren<Text>(true);
}
