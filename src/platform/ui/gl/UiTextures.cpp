/*
 * Finds the GL texture and the texels to read for a picture, uploading it on first use. Single
 * pixels become shared colour texels in the atlas, pictures within the size limit get a place
 * there, and the rest get textures of their own. Entries are keyed by address and only watch their
 * picture, so Sweep() can drop those whose picture has died.
 */
#include "platform/ui/gl/UiTextures.h"

#include <array>
#include <cstring>

#include "platform/engine/Debug.h"
#include "platform/render/Texture2D.h"
#include "platform/render/gl/GlApi.h"
#include "platform/ui/gl/UiAtlas.h"

namespace {

constexpr std::uint32_t WHITE = 0xffffffffu;

// RGBA rows from the bottom up, without padding; linear filtering, clamped edges.
void Upload(unsigned& texture, const Texture2D& picture) {
    if (texture == 0) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter reads mipmaps, and with only level 0 uploaded the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.Width(), picture.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 picture.Pixels().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // GL's default, which other uploads may rely on
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

SpriteTextures::SpriteTextures(UiAtlas& atlas) : _atlas(atlas) {}

// Needs the atlas alive and the GL context current. Colour texels are removed separately because
// Release() leaves them alone.
SpriteTextures::~SpriteTextures() {
    for (auto& [key, entry] : _entries) Release(entry);
    for (auto& [rgba, handle] : _colours) _atlas.Remove(handle);
}

TexturePart SpriteTextures::Get(const std::shared_ptr<const Texture2D>& texture, Rect part) {
    if (texture == nullptr) return White();
    // A new key gets an empty entry whose source counts as expired, so first use goes through the
    // same branch as a replaced picture.
    Entry& entry = _entries[texture.get()];
    // A texture made where a dead one lived has the same address but another owner.
    const bool sameOwner = !entry.source.owner_before(texture) && !texture.owner_before(entry.source);
    if (entry.source.expired() || !sameOwner) {
        Release(entry);
        entry.source = texture;
        Make(entry, *texture);
    }
    if (entry.color) return Colour(*entry.color);
    if (entry.inAtlas) {
        // A part at (8, 4) of a picture placed at (100, 50) is read from (108, 54).
        const Rect at = _atlas.Texels(*entry.inAtlas);
        return {_atlas.Texture(), {at.x + part.x, at.y + part.y, part.width, part.height}};
    }
    return {entry.texture, part};
}

void SpriteTextures::Make(Entry& entry, const Texture2D& texture) {
    if (texture.Width() * texture.Height() == 1) {
        std::uint32_t rgba;
        // The bytes are copied as they lie and Colour() copies them back the same way, so the
        // machine's byte order does not matter.
        std::memcpy(&rgba, texture.Pixels().data(), sizeof rgba);
        entry.color = rgba;
        return;
    }
    if (texture.Width() <= ATLAS_LIMIT && texture.Height() <= ATLAS_LIMIT) {
        entry.inAtlas = _atlas.Add(texture.Width(), texture.Height(), texture.Pixels());
        // A full atlas is no failure: the picture falls through to a texture of its own.
        if (entry.inAtlas) return;
    }
    Upload(entry.texture, texture);
}

void SpriteTextures::Release(Entry& entry) {
    // GL ignores the name 0, so entries without their own texture pass through here too.
    glDeleteTextures(1, &entry.texture);
    entry.texture = 0;
    if (entry.inAtlas) _atlas.Remove(*entry.inAtlas);
    entry.inAtlas.reset();
    entry.color.reset();
}

TexturePart SpriteTextures::White() {
    return Colour(WHITE);
}

// Pictures of the same colour share one texel, which stays until the destructor because Sweep()
// visits only the entries.
TexturePart SpriteTextures::Colour(std::uint32_t rgba) {
    auto found = _colours.find(rgba);
    if (found == _colours.end()) {
        std::array<std::uint8_t, 4> pixel;
        std::memcpy(pixel.data(), &rgba, sizeof rgba);
        const std::optional<int> handle = _atlas.Add(1, 1, pixel);
        if (!handle) {
            Debug::LogWarning("SpriteTextures: the interface atlas has no room for a colour");
            return {};
        }
        found = _colours.emplace(rgba, *handle).first;
    }
    const Rect texel = _atlas.Texels(found->second);
    // With no width or height, all corners of a quad read the texel's centre, (10.5, 20.5) for a
    // texel at (10, 20), so linear filtering mixes in no neighbour.
    return {_atlas.Texture(), {texel.x + 0.5f, texel.y + 0.5f, 0, 0}};
}

void SpriteTextures::Sweep() {
    for (auto it = _entries.begin(); it != _entries.end();)
        if (it->second.source.expired()) {
            // Has to come before the erase, which would lose the texture name and the atlas
            // handle.
            Release(it->second);
            it = _entries.erase(it);
        } else {
            ++it;
        }
}
