#include "platform/ui/gl/UiTextures.h"

#include "platform/render/Texture2D.h"
#include "platform/render/gl/GlApi.h"

void UploadTexture(unsigned& texture, int width, int height, int bytesPerPixel, const std::uint8_t* pixels) {
    if (texture == 0) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const bool coverage = bytesPerPixel == 1;
    const GLint swizzle[] = {coverage ? GL_ONE : GL_RED, coverage ? GL_ONE : GL_GREEN,
                             coverage ? GL_ONE : GL_BLUE, coverage ? GL_RED : GL_ALPHA};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, coverage ? GL_R8 : GL_RGBA8, width, height, 0, coverage ? GL_RED : GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // GL's default, which other uploads may rely on
    glBindTexture(GL_TEXTURE_2D, 0);
}

SpriteTextures::~SpriteTextures() {
    for (auto& [key, entry] : _entries) glDeleteTextures(1, &entry.texture);
}

unsigned SpriteTextures::Get(const std::shared_ptr<const Texture2D>& texture) {
    if (texture == nullptr) return 0;
    Entry& entry = _entries[texture.get()];
    // A texture made where a dead one lived has the same address but another owner.
    const bool sameOwner = !entry.source.owner_before(texture) && !texture.owner_before(entry.source);
    if (entry.texture == 0 || !sameOwner) {
        entry.source = texture;
        UploadTexture(entry.texture, texture->Width(), texture->Height(), 4, texture->Pixels().data());
    }
    return entry.texture;
}

void SpriteTextures::Sweep() {
    std::erase_if(_entries, [](auto& item) {
        if (!item.second.source.expired()) return false;
        glDeleteTextures(1, &item.second.texture);
        return true;
    });
}
