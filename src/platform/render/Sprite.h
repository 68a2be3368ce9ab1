#pragma once
// A picture for interface images. An authored picture is known by its name in the content and loaded by
// the renderer; a picture made at run time carries its texture. An image without a picture draws as a
// plain white rectangle tinted by its colour.
#include <memory>
#include <string>

#include "platform/engine/Math.h"
#include "platform/render/Rect.h"
#include "platform/render/Texture2D.h"

struct Sprite {
    std::string name;
    std::shared_ptr<const Texture2D> texture;
    Rect rect;                  // the part of the texture, in texture pixels
    Vector2 pivot{0.5f, 0.5f};  // within rect, 0..1
    float pixelsPerUnit = 100.0f;

    // A picture of part of a texture. Without a texture the result is null (logged); a rect reaching outside
    // the texture is cut to it and a pixels-per-unit value that is not positive becomes 100 (both logged).
    static std::shared_ptr<const Sprite> Create(std::shared_ptr<const Texture2D> texture, Rect rect,
                                                Vector2 pivot, float pixelsPerUnit);
};
