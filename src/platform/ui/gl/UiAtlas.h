#pragma once
// One RGBA texture that holds the interface's small pictures (the labels' pictures and the one-pixel
// placeholders), so that a screen of them draws in one batch. Pictures are packed on shelves; each keeps a
// border of its own edge texels, so that linear sampling up to its edges reads what a clamped texture of
// its own would.
//
// Texel coordinates stay valid while the atlas grows (it keeps what it holds where it was), so quads
// collected earlier in a frame still read the right texels; the shader divides by the texture's size when
// it samples. Space freed by a picture that is gone is reused from the end of its shelf at once and
// otherwise by compacting, which only happens in BeginFrame(), before any quad of a frame is collected.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/render/Rect.h"

class UiAtlas {
public:
    static constexpr int INITIAL_SIZE = 512;
    static constexpr int PADDING = 1;  // texels of border around every picture

    // Makes its texture: a GL context must be current.
    UiAtlas();
    ~UiAtlas();
    UiAtlas(const UiAtlas&) = delete;
    UiAtlas& operator=(const UiAtlas&) = delete;

    // Packs a picture, 4 bytes (RGBA) a pixel, rows without padding, its first row at the lowest texel row;
    // its handle, or none when it cannot fit even at the largest size.
    std::optional<int> Add(int width, int height, std::span<const std::uint8_t> rgba);
    void Remove(int handle);
    // The picture's texels: x and y the corner of its first row's first pixel.
    Rect Texels(int handle) const;

    // Compacts when freed space got in the way of an Add since the last frame.
    void BeginFrame();

    unsigned Texture() const { return _texture; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    // How many pictures it holds and how many times it was packed anew.
    int Count() const { return _live; }
    int Compactions() const { return _compactions; }

private:
    struct Slot {
        int x = 0, y = 0;           // the padded block's corner
        int width = 0, height = 0;  // the picture's own size
        int shelf = -1;             // -1: a free handle
    };
    struct Shelf {
        int y = 0;
        int height = 0;
        int used = 0;  // texels from the left taken
    };

    bool Place(Slot& slot);
    bool Enlarge(int pictureWidth);
    bool Grow(int pictureWidth);
    void Compact();
    void Write(const Slot& slot, std::span<const std::uint8_t> rgba);
    void UploadAll();
    void UploadRows(int y, int rows);

    unsigned _texture = 0;
    int _width = INITIAL_SIZE;
    int _height = INITIAL_SIZE;
    int _maxSize = INITIAL_SIZE;
    std::vector<std::uint8_t> _pixels;  // the texture's copy, rows from the first up
    std::vector<Slot> _slots;
    std::vector<int> _freeHandles;
    std::vector<Shelf> _shelves;
    int _live = 0;
    int _compactions = 0;
    bool _compactWanted = false;
    long _freedArea = 0;  // padded texels given back but not yet reusable
};
