/*
 * Makes two-coloured PNG files in memory, so the tests need no picture files on disk.
 */
#include "TestPictures.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <vector>

std::string PngBytes(int width, int height, unsigned topRgb, unsigned bottomRgb) {
    std::vector<unsigned char> pixels;
    for (int y = 0; y < height; ++y) {
        // Rows run from the top; of 3 rows, 3 / 2 = 1 gets the top colour.
        unsigned rgb = y < height / 2 ? topRgb : bottomRgb;
        for (int x = 0; x < width; ++x) {
            pixels.push_back(static_cast<unsigned char>(rgb >> 16));
            pixels.push_back(static_cast<unsigned char>(rgb >> 8));
            pixels.push_back(static_cast<unsigned char>(rgb));
        }
    }
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(pixels.data(), width * 3, width, height, 3, &length);
    std::string bytes(reinterpret_cast<const char*>(png), static_cast<size_t>(length));
    // The writer allocated this buffer; it is freed once copied.
    STBIW_FREE(png);
    return bytes;
}
