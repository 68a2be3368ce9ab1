#pragma once
// The pictures' GL textures. Pictures up to ATLAS_LIMIT texels a side (every placeholder and an ad's artwork)
// are copied into the interface's atlas on first use, so that they draw in the same batch as the labels, and
// one-pixel ones share a block of their colour there; a larger picture gets a texture of its own. Either is
// given up once the picture is gone.
#include <cstdint>
#include <memory>
#include <optional>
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
    static constexpr int ATLAS_LIMIT = 1024;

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
        unsigned texture = 0;                // of its own
        std::optional<int> inAtlas;          // or a copy in the atlas
        std::optional<std::uint32_t> color;  // or a one-pixel colour
    };
    void Make(Entry& entry, const Texture2D& texture);
    void Release(Entry& entry);
    // The middle of the colour's block, where linear sampling reads only that colour.
    TexturePart Colour(std::uint32_t rgba);

    UiAtlas& _atlas;
    std::unordered_map<const Texture2D*, Entry> _entries;
    std::unordered_map<std::uint32_t, int> _colours;  // RGBA bytes to their atlas handle; few, and kept
};
