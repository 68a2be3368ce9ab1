/*
 * Chooses the shape a sprite is drawn as from its texture's size and its name, and works out the
 * one pixel measure that a shape may need.
 */
#include "platform/ui/gl/UiShapes.h"

#include <algorithm>

#include "platform/render/Sprite.h"

std::string_view ToString(UiShape shape) {
    switch (shape) {
        case UiShape::Rectangle:
            return "Rectangle";
        case UiShape::RoundedRectangle:
            return "RoundedRectangle";
        case UiShape::Ring:
            return "Ring";
        case UiShape::Rays:
            return "Rays";
        case UiShape::SoundIcon:
            return "SoundIcon";
        case UiShape::MusicIcon:
            return "MusicIcon";
        case UiShape::VibrationIcon:
            return "VibrationIcon";
        case UiShape::SettingsIcon:
            return "SettingsIcon";
    }
    // Reached only by a value outside the enum; with no default case, compilers can warn when a
    // new shape is left out.
    return "Rectangle";
}

UiShape ShapeOf(const Sprite* sprite) {
    if (sprite == nullptr) return UiShape::Rectangle;
    const Texture2D* texture = sprite->texture.get();
    // A sprite without a texture goes on to the name test, just as a one-pixel one does.
    if (texture != nullptr && texture->Width() * texture->Height() > 1) return UiShape::Rectangle;
    const std::string_view name = sprite->name;
    // Tested first and anywhere in the name, so it wins over the exact, case-sensitive matches
    // below.
    if (name.find("rounded") != std::string_view::npos) return UiShape::RoundedRectangle;
    if (name == "ui/ring") return UiShape::Ring;
    if (name == "ui/rays") return UiShape::Rays;
    if (name == "ui/icon_sound") return UiShape::SoundIcon;
    if (name == "ui/icon_music") return UiShape::MusicIcon;
    if (name == "ui/icon_vibration") return UiShape::VibrationIcon;
    if (name == "ui/icon_settings") return UiShape::SettingsIcon;
    return UiShape::Rectangle;
}

float ShapeSizePx(UiShape shape, Vector2 sizePx, float pixelsPerUnit) {
    // A negative side counts as zero, so the size never comes out negative from it.
    const float shorter = std::max(0.0f, std::min(sizePx.x, sizePx.y));
    switch (shape) {
        case UiShape::RoundedRectangle:
            // At 2 pixels per unit, 300 by 100 pixels gives min(50, 72) = 50, a pill; 300 by 200
            // gives min(100, 72) = 72.
            return std::min(0.5f * shorter, CORNER_RADIUS * pixelsPerUnit);
        case UiShape::Ring:
            return RING_THICKNESS * shorter;
        case UiShape::Rectangle:
        case UiShape::Rays:
        case UiShape::SoundIcon:
        case UiShape::MusicIcon:
        case UiShape::VibrationIcon:
        case UiShape::SettingsIcon:
            return 0;
    }
    return 0;
}
