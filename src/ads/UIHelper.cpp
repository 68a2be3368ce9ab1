/*
 * Puts a message window over the game from code alone, with no prepared scene object. One call
 * builds a scaled canvas, a dimming layer over the whole view and a window with centred text. The
 * objects are not kept in any field, so nothing here can close them; only the plain sprite behind
 * the dimming is held for reuse.
 */
#include "ads/UIHelper.h"

#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture2D.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace {

// Falls back to the screen's size when there is no main camera, so a canvas can also be built
// before a scene has one.
Vector2 MainCameraPixels() {
    if (const Camera* camera = Camera::main())
        return {static_cast<float>(camera->PixelWidth()), static_cast<float>(camera->PixelHeight())};
    return {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
}

}  // namespace

void UIHelper::ShowUnhideableWindow(std::string_view message) {
    Canvas* canvas = CreateCanvas();
    GameObject& root = canvas->gameObject();
    RectTransform* dim = CreateRect(root, -1, -1);
    auto* dimImage = dim->gameObject().AddComponent<Image>();
    // A single white pixel stretched over the view, so the tint alone decides what is seen: black
    // at 75 percent opacity.
    dimImage->SetSprite(spriteZero());
    dimImage->SetColor({0, 0, 0, 0.75f});

    RectTransform* window = CreateRect(root, 500, 300);
    window->gameObject().AddComponent<Image>();
    // The text is a child of the window and has the same 500 x 300 size, so it is centred within
    // it.
    RectTransform* textRect = CreateRect(window->gameObject(), 500, 300);
    auto* text = textRect->gameObject().AddComponent<Text>();
    text->SetFontSize(40);
    text->SetAlignment(TextAnchor::MiddleCenter);
    text->SetFontName(Text::BUILTIN_FONT);
    text->SetColor(Color::Black());
    text->SetText(message);
}

Canvas* UIHelper::CreateCanvas() {
    GameObject* object = GameObject::Create("UnhideableWindowCanvas");
    auto* canvas = object->AddComponent<Canvas>();
    canvas->SetSortingOrder(SORTING_ORDER);
    auto* scaler = object->AddComponent<CanvasScaler>();
    scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    // Taken from the view at the moment of the call, the same source CreateRect uses for a
    // full-size rectangle, so the two agree.
    scaler->SetReferenceResolution(MainCameraPixels());
    scaler->SetMatchWidthOrHeight(0);
    return canvas;
}

RectTransform* UIHelper::CreateRect(GameObject& parent, float w, float h) {
    // Both must be -1 to ask for the full view; with only one of them the numbers are used as they
    // are.
    if (w == -1 && h == -1) {
        const Vector2 pixels = MainCameraPixels();
        w = pixels.x;
        h = pixels.y;
    }
    GameObject* object = GameObject::Create("Rect", &parent.transform());
    auto* rect = object->AddComponent<RectTransform>();
    rect->SetSizeDelta({w, h});
    rect->SetAnchoredPosition({0, 0});
    rect->SetPivot({0.5f, 0.5f});
    return rect;
}

std::shared_ptr<const Sprite> UIHelper::spriteZero() {
    // Made on first use and shared by later calls on this helper.
    if (_sprZero) return _sprZero;
    auto texture = std::make_shared<Texture2D>(1, 1);
    texture->SetPixel(0, 0, Color::White());
    _sprZero = Sprite::Create(std::move(texture), Rect(0, 0, 1, 1), {0.5f, 0.5f}, 40);
    return _sprZero;
}
