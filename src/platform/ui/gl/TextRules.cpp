/*
 * Pure rules for labels, without state or GL: the face a font name selects and the rectangle an
 * anchor gives.
 */
#include "platform/ui/gl/TextRules.h"

std::string_view ToString(FontFace face) {
    switch (face) {
        case FontFace::Bold:
            return "Bold";
        case FontFace::Regular:
            return "Regular";
    }
    return "Bold";
}

FontFace FaceOf(std::string_view fontName) {
    if (fontName == Text::BUILTIN_FONT || fontName.find("Bold") != std::string_view::npos)
        return FontFace::Bold;
    return FontFace::Regular;
}

Rect AlignIn(Rect area, Vector2 size, TextAnchor anchor) {
    const int index = static_cast<int>(anchor);
    // The anchors run upper, middle, lower rows of left, centre, right.
    const float across = static_cast<float>(index % 3) * 0.5f;
    // Rows count down while y grows up: index 5 is row 1, column 2, so up is 0.5 and across 1.
    const float up = 1.0f - static_cast<float>(index / 3) * 0.5f;
    return {area.x + (area.width - size.x) * across, area.y + (area.height - size.y) * up, size.x, size.y};
}
