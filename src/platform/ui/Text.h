#pragma once
// A text label: one font, one size, aligned inside its rectangle, tinted by its colour. The font is named
// by its file ("Arial.ttf" is the built-in one); the renderer loads it.
#include <string>
#include <string_view>

#include "platform/ui/Graphic.h"

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
std::string_view ToString(TextAnchor anchor);

class Text : public Copyable<Text, Graphic> {
public:
    static constexpr std::string_view BUILTIN_FONT = "Arial.ttf";

    const std::string& GetText() const { return _text; }
    // Reuses the label's storage, so a short changing text (a countdown) allocates nothing.
    void SetText(std::string_view text) { _text.assign(text); }
    int FontSize() const { return _fontSize; }
    void SetFontSize(int size) { _fontSize = size; }
    TextAnchor Alignment() const { return _alignment; }
    void SetAlignment(TextAnchor alignment) { _alignment = alignment; }
    const std::string& FontName() const { return _fontName; }
    void SetFontName(std::string_view name) { _fontName.assign(name); }
    // A rim around every glyph in this colour, so that the label reads on any ground; clear (the default)
    // draws none.
    Color Outline() const { return _outline; }
    void SetOutline(Color outline) { _outline = outline; }

private:
    std::string _text;
    int _fontSize = 14;
    TextAnchor _alignment = TextAnchor::UpperLeft;
    std::string _fontName{BUILTIN_FONT};
    Color _outline = Color::Clear();
};
