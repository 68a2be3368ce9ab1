/*
 * Turns labels into pictures in the shared atlas and caches one entry per Text, keyed by instance
 * id. Get compares the label with what its entry was last rendered from and, on a difference, runs
 * Render, which gives back the old picture, draws with SDL_ttf, shrinks the size until the result
 * fits and uploads it. Entries outlast their labels until Sweep drops them. The atlas must outlive
 * this object, because the destructor still removes pictures from it.
 */
#include "platform/ui/gl/TextTextures.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/Debug.h"
#include "platform/ui/gl/UiAtlas.h"

namespace {

constexpr int OPEN_SIZE = 16;  // any size: every render sets its own

// The remainders 0, 1 and 2 equal SDL_ttf's wrapped-align values for left, centre and right, so
// RenderAt passes them on unchanged.
int Column(TextAnchor anchor) {
    return static_cast<int>(anchor) % 3;
}

bool Fits(int width, int height, int areaWidth, int areaHeight) {
    return width <= areaWidth && height <= areaHeight;
}

size_t Index(FontFace face) {
    return face == FontFace::Bold ? 0 : 1;
}

}  // namespace

TextTextures::TextTextures(UiFontPaths fonts, UiAtlas& atlas) : _paths(std::move(fonts)), _atlas(atlas) {
    _ttfReady = TTF_Init() == 0;
    if (!_ttfReady)
        Debug::LogError(std::string("TextTextures: SDL_ttf does not start, no texts: ") + TTF_GetError());
}

TextTextures::~TextTextures() {
    for (auto& [id, entry] : _entries) Forget(entry);
    // Fonts have to be closed while SDL_ttf is still running, so this comes before TTF_Quit.
    for (TTF_Font* font : _fonts)
        if (font != nullptr) TTF_CloseFont(font);
    if (_ttfReady) TTF_Quit();
}

TTF_Font* TextTextures::Font(FontFace face) {
    const size_t i = Index(face);
    // A failed open is remembered, so a missing file costs one attempt and one warning, not one
    // for each render.
    if (_fonts[i] == nullptr && !_fontFailed[i]) {
        const std::string& path = face == FontFace::Bold ? _paths.bold : _paths.regular;
        _fonts[i] = TTF_OpenFont(path.c_str(), OPEN_SIZE);
        if (_fonts[i] == nullptr) {
            _fontFailed[i] = true;
            Debug::LogWarning("TextTextures: cannot open the " + std::string(ToString(face)) + " font '" +
                              path + "': " + TTF_GetError());
        }
    }
    return _fonts[i];
}

std::optional<TexturePart> TextTextures::Get(const Text& text, int pixelSize, int areaWidth, int areaHeight) {
    if (!_ttfReady) return std::nullopt;
    // An existing entry is left as it is; for a new one, added forces the first render whatever
    // the entry's defaults happen to match.
    auto [it, added] = _entries.try_emplace(text.GetInstanceID());
    Entry& entry = it->second;
    if (added) entry.owner = &text;

    const FontFace face = FaceOf(text.FontName());
    const int column = Column(text.Alignment());
    const bool sameLabel = !added && entry.text == text.GetText() && entry.pixelSize == pixelSize &&
                           entry.face == face && entry.column == column;
    // A new area matters only when the text does not fit the old or the new one.
    const bool sameArea = (entry.areaWidth == areaWidth && entry.areaHeight == areaHeight) ||
                          (Fits(entry.naturalWidth, entry.naturalHeight, entry.areaWidth, entry.areaHeight) &&
                           Fits(entry.naturalWidth, entry.naturalHeight, areaWidth, areaHeight));
    // A 200x40 text that goes from a 300x50 area to 250x50 fits both and keeps its picture. Going
    // to 150x50 renders it smaller, and going back to 300x50 renders it again at full size,
    // because the natural size did not fit the old area.
    if (!sameLabel || !sameArea) {
        // The request is stored before rendering, so a label that yields no picture is not tried
        // again on each call while nothing about it changes.
        entry.text.assign(text.GetText());
        entry.pixelSize = pixelSize;
        entry.face = face;
        entry.column = column;
        entry.areaWidth = areaWidth;
        entry.areaHeight = areaHeight;
        Render(entry);
    }
    if (!entry.picture) return std::nullopt;
    // The texels are looked up on each call, because compacting the atlas moves pictures while
    // their handles stay the same.
    return TexturePart{_atlas.Texture(), _atlas.Texels(*entry.picture)};
}

void TextTextures::Render(Entry& entry) {
    // The old picture goes first, so that the new one can take its room when it was the last on
    // its shelf.
    Forget(entry);
    entry.naturalWidth = entry.naturalHeight = 0;
    if (entry.text.empty()) return;
    TTF_Font* font = Font(entry.face);
    // The other face stands in when the wanted one does not open; with neither, the entry stays
    // without a picture.
    if (font == nullptr) font = Font(entry.face == FontFace::Bold ? FontFace::Regular : FontFace::Bold);
    if (font == nullptr) return;
    ++_renders;

    int size = std::max(entry.pixelSize, MIN_PIXEL_SIZE);
    SDL_Surface* surface = RenderAt(font, entry, size);
    if (surface != nullptr) {
        entry.naturalWidth = surface->w;
        entry.naturalHeight = surface->h;
    }
    // Glyphs scale almost linearly, so the first guess nearly always fits; the loop mops up rounding.
    while (surface != nullptr && !Fits(surface->w, surface->h, entry.areaWidth, entry.areaHeight) &&
           size > MIN_PIXEL_SIZE) {
        // The tighter ratio decides: a 400x50 surface in a 200x40 area gives 0.5, so size 48
        // becomes 24. The upper bound of size - 1 makes each pass smaller, so the loop ends even
        // if rounding would keep the size, and the loop's own condition keeps that bound from
        // falling below the minimum.
        const float shrink = std::min(static_cast<float>(entry.areaWidth) / static_cast<float>(surface->w),
                                      static_cast<float>(entry.areaHeight) / static_cast<float>(surface->h));
        size = std::clamp(static_cast<int>(std::floor(static_cast<float>(size) * shrink)), MIN_PIXEL_SIZE,
                          size - 1);
        SDL_FreeSurface(surface);
        surface = RenderAt(font, entry, size);
    }
    if (surface == nullptr) {
        Debug::LogWarning("TextTextures: cannot draw the text '" + entry.text + "': " + TTF_GetError());
        return;
    }
    // A text still too large at MIN_PIXEL_SIZE is uploaded as it is and sticks out of its area.
    Upload(entry, surface);
    SDL_FreeSurface(surface);
}

SDL_Surface* TextTextures::RenderAt(TTF_Font* font, const Entry& entry, int pixelSize) {
    // Size and alignment are state of the font, which labels of one face share, so both are set
    // before each rendering.
    if (TTF_SetFontSize(font, pixelSize) != 0) return nullptr;
    TTF_SetFontWrappedAlign(font, entry.column);
    // A wrap length of 0 breaks lines only at the text's own newlines.
    return TTF_RenderUTF8_Blended_Wrapped(font, entry.text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
}

void TextTextures::Upload(Entry& entry, SDL_Surface* surface) {
    const SDL_PixelFormat& format = *surface->format;
    // The loop below reads each pixel as one 32-bit word and picks the alpha out by its mask, so
    // other layouts are turned away.
    if (format.BytesPerPixel != 4 || format.Amask == 0) {
        Debug::LogWarning("TextTextures: unexpected text surface format " +
                          std::string(SDL_GetPixelFormatName(format.format)));
        return;
    }
    _rgba.resize(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h) * 4);
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        // Rows are stepped by the surface's pitch, which can be larger than its width times 4; the
        // output has no such gap.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch);
        std::uint8_t* out = &_rgba[static_cast<size_t>(y) * static_cast<size_t>(surface->w) * 4];
        for (int x = 0; x < surface->w; ++x, out += 4) {
            // Transparent pixels are white too, so linear sampling at a glyph's edge does not
            // blend in a dark fringe.
            out[0] = out[1] = out[2] = 255;
            out[3] = static_cast<std::uint8_t>((row[x] & format.Amask) >> format.Ashift);
        }
    }
    SDL_UnlockSurface(surface);
    entry.picture = _atlas.Add(surface->w, surface->h, _rgba);
    if (!entry.picture)
        Debug::LogWarning("TextTextures: the interface atlas has no room for the text '" + entry.text + "'");
}

void TextTextures::Forget(Entry& entry) {
    if (entry.picture) _atlas.Remove(*entry.picture);
    // With the handle cleared, a second call does nothing and cannot remove a picture that has
    // since been given the same handle.
    entry.picture.reset();
}

void TextTextures::Sweep() {
    for (auto it = _entries.begin(); it != _entries.end();)
        if (it->second.owner == nullptr) {
            // The atlas room is given back before the entry goes, since the entry holds the only
            // copy of the handle here.
            Forget(it->second);
            it = _entries.erase(it);
        } else {
            ++it;
        }
}
