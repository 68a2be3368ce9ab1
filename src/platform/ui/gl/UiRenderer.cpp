/*
 * Walks the interface's canvases once a frame and turns images, labels and the focus frame into
 * textured quads for one painter. Draw() runs Prepare() first, which makes the GL objects;
 * DrawTree() then descends from each canvas, handing opacity and the canvas's scale down to the
 * drawing methods. Images take their texture from the sprite cache and labels from the text cache,
 * and both caches are built on the same atlas. Quads are issued back to front between the
 * painter's Begin() and End(), since nothing here sorts them.
 */
#include "platform/ui/gl/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/engine/GameObject.h"
#include "platform/render/Screen.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/gl/TextTextures.h"
#include "platform/ui/gl/UiAtlas.h"
#include "platform/ui/gl/UiPainter.h"
#include "platform/ui/gl/UiTextures.h"

namespace {

constexpr float DIMMED_ALPHA = 0.5f;
// Light labels cast a dark shadow straight down, so that they read over the light ground as well.
constexpr float SHADOW_ALPHA = 0.35f;
constexpr float SHADOW_DROP = 0.05f;    // of the font size
constexpr float LIGHT_LABEL = 0.6f;     // luminance above which a label casts one
constexpr float OUTLINE_WIDTH = 0.05f;  // of the font size
// The frame around the button that keys and pads would press: canvas units outside it, and thick.
constexpr float FOCUS_MARGIN = 10.0f;
constexpr float FOCUS_THICKNESS = 8.0f;
constexpr Color FOCUS_COLOR{1.0f, 0.84f, 0.31f, 1.0f};

// Only a Button that is itself active and enabled counts; a disabled Button component leaves its
// object at full alpha.
bool IsLockedButton(const Component& component) {
    const auto* button = dynamic_cast<const Button*>(&component);
    return button != nullptr && button->IsActiveAndEnabled() && !button->Interactable();
}

int WholePixels(float pixels) {
    return static_cast<int>(std::floor(pixels + 0.5f));
}

// The weights add up to 1, so white gives 1. Pure green gives 0.7152 and passes LIGHT_LABEL, pure
// red gives 0.2126 and does not. Alpha plays no part.
float Luminance(Color c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

// Moves an unturned element's corner onto a whole pixel.
void SnapToPixels(Matrix4x4& toScreen, Vector2 corner) {
    // Terms off the diagonal mean that the element is turned, and moving one corner would not line
    // its texels up with the pixels.
    if (std::fabs(toScreen.At(1, 0)) > 1e-6f || std::fabs(toScreen.At(0, 1)) > 1e-6f) return;
    const Vector3 at = toScreen.MultiplyPoint({corner.x, corner.y, 0});
    // Only the translation changes, by what rounding adds: a corner at 10.3 moves by -0.3 to 10,
    // and the size stays as it was.
    toScreen.At(0, 3) += std::round(at.x) - at.x;
    toScreen.At(1, 3) += std::round(at.y) - at.y;
}

}  // namespace

// Defaulted here and not in the header, which only forward-declares the types that its unique_ptr
// members delete.
UiRenderer::UiRenderer() = default;
UiRenderer::~UiRenderer() = default;

void UiRenderer::SetFonts(UiFontPaths fonts) {
    _fonts = std::move(fonts);
    // Only noted here: Prepare() replaces the text cache within the next Draw(), when the GL
    // context is current.
    _fontsChanged = true;
}

bool UiRenderer::Prepare() {
    // A painter that failed once is not tried again in later frames.
    if (_broken) return false;
    if (_painter == nullptr) {
        _painter = std::make_unique<UiPainter>();
        if (!_painter->Ready()) {
            _painter.reset();
            _broken = true;
            return false;
        }
        _atlas = std::make_unique<UiAtlas>();
        _sprites = std::make_unique<SpriteTextures>(*_atlas);
    }
    if (_texts == nullptr || _fontsChanged) {
        // The old cache goes before the new one is built; assignment alone would have both alive
        // on the same atlas for a moment.
        _texts.reset();
        _texts = std::make_unique<TextTextures>(_fonts, *_atlas);
        _fontsChanged = false;
    }
    return true;
}

void UiRenderer::Draw() {
    // Cleared before the early return, so that a frame that draws nothing reports zeros.
    _lastFrame = {};
    UiEventSystem* events = Engine::Current().FindSystem<UiEventSystem>();
    if (events == nullptr || !Prepare()) return;
    // Renders() is a running count, so the frame's share is a difference. It is read after
    // Prepare(), which may have put a new cache in place.
    const int rendersBefore = _texts->Renders();
    _atlas->BeginFrame();
    _painter->Begin(Screen::Width(), Screen::Height());
    _focused = events->FocusedButton();
    // Each canvas starts at full alpha, so a nested canvas below a locked button is not dimmed by
    // it.
    for (Canvas* canvas : events->CanvasesInDrawOrder())
        DrawTree(canvas->transform(), 1.0f, canvas->ScaleFactor(), true);
    _painter->End();
    // Sweeping waits until after End(), when this frame's quads no longer need a texture that
    // might be deleted.
    _sprites->Sweep();
    _texts->Sweep();
    _lastFrame.drawCalls = _painter->DrawCalls();
    _lastFrame.quads = _painter->Quads();
    _lastFrame.textsRendered = _texts->Renders() - rendersBefore;
}

// Alpha is passed by value, so dimming reaches the node's own graphics and its descendants but not
// its siblings. A locked button inside another ends at 0.25.
void UiRenderer::DrawTree(const Transform& node, float alpha, float canvasScale, bool isCanvasRoot) {
    const GameObject& object = node.gameObject();
    if (!object.ActiveInHierarchy()) return;
    if (!isCanvasRoot && object.GetComponent<Canvas>() != nullptr) return;  // drawn as a root of its own
    const auto& components = object.Components();
    // A pass of its own before any drawing, because the Button may come after the Image it dims in
    // the component list.
    for (const auto& component : components)
        if (IsLockedButton(*component)) alpha *= DIMMED_ALPHA;
    for (const auto& component : components) {
        if (!component->IsActiveAndEnabled()) continue;
        if (const auto* image = dynamic_cast<const Image*>(component.get()))
            DrawImage(*image, alpha);
        else if (const auto* text = dynamic_cast<const Text*>(component.get()))
            DrawText(*text, alpha, canvasScale);
    }
    for (const Transform* child : node.Children()) DrawTree(*child, alpha, canvasScale, false);
    if (_focused != nullptr && &_focused->gameObject() == &object) DrawFocusFrame(*_focused, alpha);
}

// Four bars around the button, over it and its caption, so that they show whatever the button looks like.
void UiRenderer::DrawFocusFrame(const Button& button, float alpha) {
    const RectTransform* rect = button.gameObject().GetComponent<RectTransform>();
    if (rect == nullptr) return;
    const Rect r = rect->LocalRect();
    // A button of 200 by 80 gets a frame of 220 by 100. The bars lie inside that outer edge, so 10
    // - 8 = 2 units stay free between them and the button.
    const float left = r.x - FOCUS_MARGIN, bottom = r.y - FOCUS_MARGIN;
    const float width = r.width + 2 * FOCUS_MARGIN, height = r.height + 2 * FOCUS_MARGIN;
    const Rect bars[] = {
        {left, bottom, width, FOCUS_THICKNESS},
        {left, bottom + height - FOCUS_THICKNESS, width, FOCUS_THICKNESS},
        {left, bottom, FOCUS_THICKNESS, height},
        {left + width - FOCUS_THICKNESS, bottom, FOCUS_THICKNESS, height},
    };
    UiQuad quad;
    quad.toScreen = rect->LocalToScreenMatrix();
    quad.color = FOCUS_COLOR;
    quad.color.a *= alpha;
    const TexturePart white = _sprites->White();
    quad.texture = white.texture;
    quad.texels = white.texels;
    for (const Rect& bar : bars) {
        quad.rect = bar;
        _painter->Draw(quad);
    }
}

void UiRenderer::DrawImage(const Image& image, float alpha) {
    const RectTransform* rect = image.rectTransform();
    if (rect == nullptr) return;
    UiQuad quad;
    quad.color = image.GetColor();
    quad.color.a *= alpha;
    quad.fillMethod = image.GetFillMethod();
    quad.fillAmount = image.FillAmount();
    // The fill amount counts only when a fill method is set; with FillMethod::None an amount of 0
    // still draws the whole picture.
    if (quad.color.a <= 0 || (quad.fillMethod != FillMethod::None && quad.fillAmount <= 0)) return;
    quad.rect = rect->LocalRect();
    if (quad.rect.width <= 0 || quad.rect.height <= 0) return;
    quad.toScreen = rect->LocalToScreenMatrix();
    quad.fillOrigin = image.FillOrigin();
    quad.fillClockwise = image.FillClockwise();

    const Sprite* sprite = image.GetSprite().get();
    quad.shape = ShapeOf(sprite);
    const TexturePart picture =
        sprite != nullptr ? _sprites->Get(sprite->texture, sprite->rect) : _sprites->White();
    quad.texture = picture.texture;
    quad.texels = picture.texels;
    _painter->Draw(quad);
}

void UiRenderer::DrawText(const Text& text, float alpha, float canvasScale) {
    const RectTransform* rect = text.rectTransform();
    if (rect == nullptr || text.GetText().empty() || text.FontSize() <= 0) return;
    UiQuad quad;
    quad.color = text.GetColor();
    quad.color.a *= alpha;
    if (quad.color.a <= 0) return;
    const Rect area = rect->LocalRect();
    if (area.width <= 0 || area.height <= 0) return;

    // Rendered for the canvas's scale alone: an element's own scale stretches the picture instead, so that
    // an animated scale does not render the label again every frame.
    const std::optional<TexturePart> picture =
        _texts->Get(text, WholePixels(static_cast<float>(text.FontSize()) * canvasScale),
                    WholePixels(area.width * canvasScale), WholePixels(area.height * canvasScale));
    if (!picture) return;
    const Rect texels = picture->texels;
    // The picture is measured in screen pixels, and dividing by the scale brings it back to canvas
    // units: at a scale of 1.5, 300 texels take 200 units.
    quad.rect = AlignIn(area, texels.Size() / canvasScale, text.Alignment());
    quad.toScreen = rect->LocalToScreenMatrix();
    // Done before the rim and the shadow copy this matrix, so that they stay whole pixels away
    // from the label.
    SnapToPixels(quad.toScreen, quad.rect.Min());
    quad.texture = picture->texture;
    quad.texels = {texels.x, texels.y + texels.height, texels.width, -texels.height};  // its top row first

    if (const Color outline = text.Outline(); outline.a > 0) {
        // The label drawn eight times around its place: a rim that needs no second font.
        const float width = std::max(1.0f, std::round(OUTLINE_WIDTH * text.FontSize() * canvasScale));
        UiQuad rim = quad;
        // The label's own alpha, dimming included, fades the rim with it.
        rim.color = {outline.r, outline.g, outline.b, outline.a * quad.color.a};
        for (const Vector2 step : {Vector2{-1, -1}, Vector2{0, -1}, Vector2{1, -1}, Vector2{-1, 0},
                                   Vector2{1, 0}, Vector2{-1, 1}, Vector2{0, 1}, Vector2{1, 1}}) {
            // Starts again from the label's matrix each time; otherwise the steps would add up
            // from copy to copy.
            rim.toScreen = quad.toScreen;
            rim.toScreen.At(0, 3) += step.x * width;
            rim.toScreen.At(1, 3) += step.y * width;
            _painter->Draw(rim);
        }
    } else if (Luminance(quad.color) > LIGHT_LABEL) {
        UiQuad shadow = quad;
        shadow.color = {0, 0, 0, SHADOW_ALPHA * quad.color.a};
        // The drop is taken from the translation, in screen pixels, so it points straight down
        // even for a turned label. A font size of 40 at scale 1.5 gives 3 pixels; small labels get
        // at least 1.
        shadow.toScreen.At(1, 3) -= std::max(1.0f, std::round(SHADOW_DROP * text.FontSize() * canvasScale));
        _painter->Draw(shadow);
    }
    _painter->Draw(quad);
}
