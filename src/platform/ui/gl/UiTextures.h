#pragma once
// The pictures' GL textures. A one-pixel picture (every placeholder) is a block of its colour in the
// interface's atlas, so that it draws in the same batch as the labels; a larger picture, such as an ad's
// artwork, gets a texture of its own, uploaded on first use and deleted once the picture is gone.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/render/Rect.h"

class Texture2D;
class UiAtlas;

// A part of a GL texture, in its texels.
struct TexturePart {
    unsigned texture = 0;
    Rect texels;
};

class SpriteTextures {
public:
    explicit SpriteTextures(UiAtlas& atlas);
    ~SpriteTextures();
    SpriteTextures(const SpriteTextures&) = delete;
    SpriteTextures& operator=(const SpriteTextures&) = delete;

    // Where the texture's part shows, in texels from its first row (the bottom one). A texture's pixels are
    // read once: changes made later are not seen.
    TexturePart Get(const std::shared_ptr<const Texture2D>& texture, Rect part);
    // Plain white, for shapes and frames without a picture.
    TexturePart White();
    // Deletes the copies of textures nobody holds any more.
    void Sweep();

private:
    struct Entry {
        std::weak_ptr<const Texture2D> source;
        unsigned texture = 0;  // 0: a colour in the atlas
        std::uint32_t color = 0;
    };
    // The middle of the colour's block, where linear sampling reads only that colour.
    TexturePart Colour(std::uint32_t rgba);

    UiAtlas& _atlas;
    std::unordered_map<const Texture2D*, Entry> _entries;
    std::unordered_map<std::uint32_t, int> _colours;  // RGBA bytes to their atlas handle; few, and kept
};
