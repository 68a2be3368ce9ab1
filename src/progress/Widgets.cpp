/*
 * Creates the basic UI pieces the progress screens are made of: tinted pictures, buttons,
 * canvases, dimmed panels and rows of stars. AddPicture is the base for most of them, and buttons
 * and panels then turn on the press handling that it leaves off. The helpers return raw pointers
 * to objects placed under the given parent, and the star rows are repainted later through
 * ShowStars.
 */
#include "progress/Widgets.h"

#include <cstdio>

#include "platform/engine/GameObject.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"

namespace Widgets {

namespace {

// The game's screens are laid out on this reference area too, so both scale alike.
constexpr Vector2 REFERENCE_RESOLUTION{1080, 1280};

// Built on first use and shared by the sprites from then on, so a new picture allocates no
// texture.
const std::shared_ptr<const Texture2D>& WhitePixel() {
    static const std::shared_ptr<const Texture2D> pixel = [] {
        auto texture = std::make_shared<Texture2D>(1, 1);
        texture->SetPixel(0, 0, Color::White());
        return std::shared_ptr<const Texture2D>(std::move(texture));
    }();
    return pixel;
}

}  // namespace

// The texture is the same white pixel for each picture; only the name tells them apart, and the
// colour comes from the Image.
std::shared_ptr<const Sprite> Picture(std::string name) {
    return std::make_shared<const Sprite>(Sprite{std::move(name), WhitePixel(), Rect(0, 0, 1, 1)});
}

Image* AddPicture(std::string name, GameObject& parent, const Placement& placement, std::string picture,
                  Color color) {
    auto* image = CreateElement(std::move(name), parent, placement)->AddComponent<Image>();
    image->SetSprite(Picture(std::move(picture)));
    image->SetColor(color);
    // Plain pictures let presses through to what lies behind them, so a star or a rim on top of a
    // button does not block it.
    image->SetRaycastTarget(false);
    return image;
}

Button* AddButton(std::string name, GameObject& parent, const Placement& placement, Color color,
                  std::string_view label, int fontSize, std::function<void()> onClick) {
    // The name is copied and not moved, because the label's name is made from it below.
    Image* image = AddPicture(name, parent, placement, "ui/button_rounded", color);
    image->SetRaycastTarget(true);
    auto* button = image->gameObject().AddComponent<Button>();
    button->onClick.Bind(std::move(onClick));
    // An empty label creates no Text at all; the map and skin cells use this and add their own
    // captions.
    if (!label.empty())
        CreateLabel(name + "Label", image->gameObject(), {{0, 0}, {1, 1}, {}, {-24, 0}}, label, fontSize,
                    TEXT);
    return button;
}

GameObject* CreateCanvas(std::string name, int sortingOrder) {
    GameObject* root = GameObject::Create(std::move(name));
    root->AddComponent<Canvas>()->SetSortingOrder(sortingOrder);
    auto* scaler = root->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution(REFERENCE_RESOLUTION);
    // Expand takes the smaller of the two scales, so the reference area always fits. A screen of
    // 2160 by 3840 gives min(2, 3) = 2 and a canvas of 1080 by 1920.
    scaler->SetScreenMatchMode(CanvasScaler::ScreenMatchMode::Expand);
    return root;
}

// The backdrop itself is the panel: the card goes inside it, and it takes presses so that they do
// not reach the screen behind. It starts hidden.
GameObject* CreatePanel(std::string name, GameObject& canvas) {
    Image* backdrop = AddPicture(std::move(name), canvas, Fill(), "ui/dim", DIM);
    backdrop->SetRaycastTarget(true);
    backdrop->gameObject().SetActive(false);
    return &backdrop->gameObject();
}

GameObject* AddStars(std::string name, GameObject& parent, const Placement& placement, float starSize) {
    GameObject* row = CreateElement(name, parent, placement);
    for (int i = 0; i < 3; ++i) {
        // Centres the row on the middle star, with a quarter of a star between neighbours: a size
        // of 70 puts them at -87.5, 0 and 87.5.
        const float x = (static_cast<float>(i) - 1) * starSize * 1.25f;
        AddPicture(name + std::to_string(i), *row, Centered({x, 0}, {starSize, starSize}), "ui/star_rounded",
                   STAR_OFF);
    }
    return row;
}

// Colours by child order, so the row must hold no other images. Two stars give gold, gold, off;
// zero or less turns them all off, and more than three lights them all.
void ShowStars(GameObject& row, int stars) {
    int i = 0;
    for (Image* star : row.GetComponentsInChildren<Image>(true))
        star->SetColor(i++ < stars ? GOLD : STAR_OFF);
}

// Keeps one decimal and does not split off minutes, so 83.52 becomes "83.5 s".
std::string Seconds(float seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(seconds));
    return text;
}

}  // namespace Widgets
