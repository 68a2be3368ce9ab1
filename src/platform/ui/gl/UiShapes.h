#pragma once
// Which shape a picture stands for and how big its corners are.
//
// Until the artwork exists every picture is a one-pixel placeholder, so the picture's name decides its
// shape: a name containing "rounded" is a rounded rectangle, "ui/ring" an annulus, "ui/rays" a sunburst,
// "ui/icon_sound", "ui/icon_music", "ui/icon_vibration" and "ui/icon_settings" the vector icons of a speaker
// with its sound waves, two beamed notes, a buzzing phone and a gear; anything else is a plain rectangle. A
// picture with a real texture (more than one pixel) is drawn as it is.
#include <string_view>

#include "platform/engine/Math.h"

struct Sprite;

enum class UiShape {
    Rectangle,
    RoundedRectangle,
    Ring,
    Rays,
    SoundIcon,
    MusicIcon,
    VibrationIcon,
    SettingsIcon
};
std::string_view ToString(UiShape shape);

// A null picture is a plain rectangle.
UiShape ShapeOf(const Sprite* sprite);

// Corners of this many canvas units, or a pill where the element is thinner than twice that.
inline constexpr float CORNER_RADIUS = 36.0f;
// The ring's band, as a share of the ring's diameter.
inline constexpr float RING_THICKNESS = 0.12f;

// The shape's one size in screen pixels: the corner radius of a rounded rectangle, the band of a ring, 0 for
// the others. sizePx is the element in screen pixels, pixelsPerUnit its canvas units' size on the screen.
float ShapeSizePx(UiShape shape, Vector2 sizePx, float pixelsPerUnit);
