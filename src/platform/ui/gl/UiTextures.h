#pragma once
// GL textures of the interface: the pictures' run-time textures, uploaded on first use and deleted once the
// texture is gone, and the upload of one texture from memory.
#include <cstdint>
#include <memory>
#include <unordered_map>

class Texture2D;

// Fills the texture (made when 0) with rows of bytes from the bottom up, without padding: 4 bytes a pixel
// (RGBA), or 1 (a coverage that samples as white with that alpha). Linear filtering, clamped edges.
void UploadTexture(unsigned& texture, int width, int height, int bytesPerPixel, const std::uint8_t* pixels);

class SpriteTextures {
public:
    SpriteTextures() = default;
    ~SpriteTextures();
    SpriteTextures(const SpriteTextures&) = delete;
    SpriteTextures& operator=(const SpriteTextures&) = delete;

    // The GL copy of the texture. A texture's pixels are read once: changes made later are not seen.
    unsigned Get(const std::shared_ptr<const Texture2D>& texture);
    // Deletes the copies of textures nobody holds any more.
    void Sweep();

private:
    struct Entry {
        std::weak_ptr<const Texture2D> source;
        unsigned texture = 0;
    };
    std::unordered_map<const Texture2D*, Entry> _entries;
};
