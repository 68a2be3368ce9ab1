#include "platform/sdk/ads/HousePicture.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "platform/render/Sprite.h"
#include "platform/render/Texture2D.h"

// Static, and only the formats a feed may carry, so that no other user of stb clashes with these
// definitions and no other decoder sees outside bytes.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

HousePicture DecodeHousePicture(std::string_view bytes, std::string name) {
    HousePicture picture;
    if (bytes.empty() || bytes.size() > HousePicture::MAX_BYTES) {
        picture.error = bytes.empty() ? "the picture is empty" : "the picture is too large";
        return picture;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // The size is read first, so that a small file claiming a huge picture is refused before decoding.
    if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
        picture.error = "not a PNG or JPEG picture";
        return picture;
    }
    if (width < 1 || height < 1 || width > HousePicture::MAX_SIDE || height > HousePicture::MAX_SIDE) {
        picture.error = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                        "; at most " + std::to_string(HousePicture::MAX_SIDE) + " a side";
        return picture;
    }
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (pixels == nullptr) {
        picture.error = std::string("the picture does not decode: ") + stbi_failure_reason();
        return picture;
    }
    auto texture = std::make_shared<Texture2D>(width, height);
    std::span<std::uint8_t> rows = texture->EditPixels();
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // Files run from the top row down; textures from the bottom up.
    for (int y = 0; y < height; ++y)
        std::memcpy(rows.data() + static_cast<size_t>(y) * rowBytes,
                    pixels + static_cast<size_t>(height - 1 - y) * rowBytes, rowBytes);
    stbi_image_free(pixels);
    picture.sprite = std::make_shared<const Sprite>(
        Sprite{std::move(name), std::move(texture),
               Rect(0, 0, static_cast<float>(width), static_cast<float>(height))});
    return picture;
}
