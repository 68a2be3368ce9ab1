#pragma once
// The labels' pictures: each Text's string rendered with SDL2_ttf into the interface's atlas, kept until its
// text, pixel size, face, alignment or the room it must fit in changes.
//
// A label is rendered whole, as SDL2_ttf lays it out (shaping, kerning and all), rather than glyph by
// glyph: its pixels and its size are exactly those of the library's own rendering.
//
// A label wider or taller than its rectangle shrinks until it fits (down to MIN_PIXEL_SIZE) rather than
// wrapping: the screens' labels are short titles and button captions, which read better on one line. The
// text's own newlines still break it into lines, aligned as the label is.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL_ttf.h>

#include "platform/engine/Object.h"
#include "platform/ui/Text.h"
#include "platform/ui/gl/TextRules.h"
#include "platform/ui/gl/UiTextures.h"

class UiAtlas;

class TextTextures {
public:
    static constexpr int MIN_PIXEL_SIZE = 6;

    // Fonts open on first use. A face that does not open is logged once and the other face stands in.
    TextTextures(UiFontPaths fonts, UiAtlas& atlas);
    ~TextTextures();
    TextTextures(const TextTextures&) = delete;
    TextTextures& operator=(const TextTextures&) = delete;

    // The label's picture at this font size in pixels, fitting an area of this many pixels: white, with the
    // glyphs' coverage as alpha, its first texel row the label's top. None when there is nothing to draw
    // (empty text, no font, no room).
    std::optional<TexturePart> Get(const Text& text, int pixelSize, int areaWidth, int areaHeight);
    // Deletes the pictures of labels that no longer exist.
    void Sweep();
    // How many times a label has been rendered so far.
    int Renders() const { return _renders; }

private:
    struct Entry {
        Ref<const Text> owner;
        std::string text;
        int pixelSize = 0;
        FontFace face = FontFace::Bold;
        int column = 0;  // left, centre or right
        int areaWidth = 0;
        int areaHeight = 0;
        int naturalWidth = 0;  // at pixelSize, before any shrinking
        int naturalHeight = 0;
        std::optional<int> picture;  // in the atlas
    };

    TTF_Font* Font(FontFace face);
    void Render(Entry& entry);
    SDL_Surface* RenderAt(TTF_Font* font, const Entry& entry, int pixelSize);
    void Upload(Entry& entry, SDL_Surface* surface);
    void Forget(Entry& entry);

    UiFontPaths _paths;
    bool _ttfReady = false;
    std::array<TTF_Font*, 2> _fonts{};
    std::array<bool, 2> _fontFailed{};
    std::unordered_map<int, Entry> _entries;
    UiAtlas& _atlas;
    std::vector<std::uint8_t> _rgba;  // reused for every upload
    int _renders = 0;
};
