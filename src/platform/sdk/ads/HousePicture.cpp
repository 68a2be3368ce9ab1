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

namespace {

// stb's JPEG reader trusts the Huffman tables: it fills a table's 257 code sizes from the counts in the file
// without checking that they add up to at most 256, and it decodes a scan with a table the file never
// defined. Either reads or writes past the decoder's own state, so the tables of a JPEG are checked first.
// Markers are looked for anywhere, as stb skips junk to find the next one, and a table runs on past its
// segment where stb reads on.
bool HuffmanTablesFit(std::string_view bytes) {
    const auto at = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u; };
    // stb takes any run of 0xFF before the start marker: whatever begins with one may be read as a JPEG.
    if (at(0) != 0xFF) return true;
    constexpr unsigned MAX_SYMBOLS = 256, TABLES = 4;
    bool defined[2][TABLES] = {};  // DC, AC
    for (size_t i = 1; i + 1 < bytes.size(); ++i) {
        if (at(i) != 0xFF) continue;
        const unsigned marker = at(i + 1);
        const size_t end = i + 2 + (at(i + 2) << 8 | at(i + 3));
        if (marker == 0xC4) {
            for (size_t table = i + 4; table < end && table < bytes.size();) {
                unsigned symbols = 0;
                for (size_t k = 1; k <= 16; ++k) symbols += at(table + k);
                if (symbols > MAX_SYMBOLS) return false;
                const unsigned kind = at(table) >> 4, id = at(table) & 15;
                if (kind < 2 && id < TABLES) defined[kind][id] = true;
                table += 17 + symbols;
            }
        } else if (marker == 0xDA) {
            // A scan names a DC table for each component when it starts at the first coefficient and an AC
            // table when it goes past it; both must have been defined before.
            const unsigned components = at(i + 4);
            const size_t spectral = i + 5 + 2 * components;
            const bool dc = at(spectral) == 0, ac = at(spectral + 1) != 0;
            for (unsigned c = 0; c < components; ++c) {
                const unsigned tables = at(i + 6 + 2 * c), dcTable = tables >> 4, acTable = tables & 15;
                if (dc && dcTable < TABLES && !defined[0][dcTable]) return false;
                if (ac && acTable < TABLES && !defined[1][acTable]) return false;
            }
        }
    }
    return true;
}

// stb's PNG reader makes its buffer for the image data at the first data chunk that has bytes, but copies
// every data chunk into it, so an empty one before that copies into a null pointer (undefined, if harmless
// in practice). Such a file is refused: no picture needs an empty data chunk.
bool PngDataChunksFit(std::string_view bytes) {
    constexpr std::string_view SIGNATURE("\x89PNG\r\n\x1a\n", 8);
    if (!bytes.starts_with(SIGNATURE)) return true;
    const auto word = [&](size_t i) {
        std::uint32_t w = 0;
        for (size_t k = 0; k < 4; ++k) w = w << 8 | static_cast<unsigned char>(bytes[i + k]);
        return w;
    };
    for (size_t chunk = SIGNATURE.size(); chunk + 8 <= bytes.size();) {
        const std::uint32_t length = word(chunk);
        if (bytes.substr(chunk + 4, 4) == "IDAT") return length > 0;
        chunk += 12 + static_cast<size_t>(length);
    }
    return true;
}

}  // namespace

HousePicture DecodeHousePicture(std::string_view bytes, std::string name) {
    HousePicture picture;
    if (bytes.empty() || bytes.size() > HousePicture::MAX_BYTES) {
        picture.error = bytes.empty() ? "the picture is empty" : "the picture is too large";
        return picture;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // Reading the size already reads the tables that come before the frame.
    if (!HuffmanTablesFit(bytes)) {
        picture.error = "the JPEG's Huffman tables are malformed";
        return picture;
    }
    if (!PngDataChunksFit(bytes)) {
        picture.error = "the PNG's first data chunk is empty";
        return picture;
    }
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
