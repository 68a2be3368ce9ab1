#include "platform/render/window/Screenshot.h"

#include <SDL2/SDL.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

// Static, so no other user of stb in the program can clash with these definitions.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"

namespace {
constexpr int RGBA = 4;
constexpr int RGB = 3;

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

// Reads the default framebuffer's back buffer, leaving the read binding and pack alignment as they were.
// RGBA is the one read format every GL and GL ES implementation must offer.
GLenum ReadBackBuffer(int width, int height, std::vector<unsigned char>& rgba) {
    GLint readFramebuffer = 0;
    GLint packAlignment = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    GLenum error = glGetError();
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    return error;
}

// GL's rows run bottom up and PNG's top down; the alpha channel is dropped, since what was blended into
// the frame is what shows.
std::vector<unsigned char> FlippedRgb(const std::vector<unsigned char>& rgba, int width, int height) {
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * RGB);
    for (int row = 0; row < height; ++row) {
        const unsigned char* from = &rgba[static_cast<size_t>(height - 1 - row) * width * RGBA];
        unsigned char* to = &rgb[static_cast<size_t>(row) * width * RGB];
        for (int x = 0; x < width; ++x, from += RGBA, to += RGB) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return rgb;
}
}  // namespace

bool ReadFrame(int& width, int& height, std::vector<unsigned char>& rgb) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (window == nullptr) {
        Debug::LogError("Screenshot: no current OpenGL window to read a frame from");
        return false;
    }
    SDL_GL_GetDrawableSize(window, &width, &height);
    if (width <= 0 || height <= 0) {
        Debug::LogError("Screenshot: the window has no pixels (" + std::to_string(width) + "x" +
                        std::to_string(height) + ")");
        return false;
    }
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * RGBA);
    if (GLenum error = ReadBackBuffer(width, height, rgba); error != GL_NO_ERROR) {
        Debug::LogError("Screenshot: OpenGL error " + Hex(error) + " while reading the frame");
        return false;
    }
    rgb = FlippedRgb(rgba, width, height);
    return true;
}

bool WritePng(const std::filesystem::path& file, int width, int height,
              const std::vector<unsigned char>& rgb) {
    if (stbi_write_png(file.c_str(), width, height, RGB, rgb.data(), width * RGB) == 0) {
        Debug::LogError("Screenshot: cannot write " + file.string());
        return false;
    }
    return true;
}

bool SaveScreenshot(const std::filesystem::path& file) {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    if (!ReadFrame(width, height, rgb)) {
        Debug::LogError("Screenshot: cannot capture " + file.string());
        return false;
    }
    return WritePng(file, width, height, rgb);
}
