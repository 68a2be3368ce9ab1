/*
 * Builds a sprite from part of a texture, mending a bad rectangle or scale with a warning and
 * giving up only when there is no texture.
 */
#include "platform/render/Sprite.h"

#include "platform/engine/Debug.h"

std::shared_ptr<const Sprite> Sprite::Create(std::shared_ptr<const Texture2D> texture, Rect rect,
                                             Vector2 pivot, float pixelsPerUnit) {
    if (texture == nullptr) {
        Debug::LogError("Sprite.Create: no texture");
        return nullptr;
    }
    Vector2 size{static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    Vector2 min{Mathf::Clamp(rect.x, 0.0f, size.x), Mathf::Clamp(rect.y, 0.0f, size.y)};
    // The clamped minimum is the lower bound here, so the size cannot turn negative: on a texture
    // 64 wide, x = 70 with width 10 gives 64 to 64, an empty width.
    Vector2 max{Mathf::Clamp(rect.Max().x, min.x, size.x), Mathf::Clamp(rect.Max().y, min.y, size.y)};
    Rect inside = Rect::MinMax(min, max);
    if (inside != rect) Debug::LogWarning("Sprite.Create: the rectangle is cut to the texture");
    // Negated so that NaN also falls back to 100.
    if (!(pixelsPerUnit > 0)) {
        Debug::LogWarning("Sprite.Create: pixels per unit must be positive, using 100");
        pixelsPerUnit = 100.0f;
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = std::move(texture);
    sprite->rect = inside;
    sprite->pivot = pivot;
    sprite->pixelsPerUnit = pixelsPerUnit;
    return sprite;
}
