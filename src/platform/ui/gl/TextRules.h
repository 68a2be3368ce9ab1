#pragma once
// Which font a label asks for and where its picture sits in its rectangle.
#include <string>
#include <string_view>

#include "platform/engine/Math.h"
#include "platform/render/Rect.h"
#include "platform/ui/Text.h"

// Overridable by the app; Debian's fonts-dejavu-core installs these.
struct UiFontPaths {
    std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::string regular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
};

enum class FontFace { Bold, Regular };
std::string_view ToString(FontFace face);

// The built-in font is the bold face; other names get the bold face when they say so, else the regular one.
FontFace FaceOf(std::string_view fontName);

// A block of this size placed in the area as the anchor says (it may stick out when larger).
Rect AlignIn(Rect area, Vector2 size, TextAnchor anchor);
