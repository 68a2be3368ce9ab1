/*
 * Asks SDL for the window's drawable size and, on an X11 window, replaces it with the size the X
 * server reports.
 */
#include "platform/render/window/RealDrawableSize.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

std::pair<int, int> RealDrawableSize(SDL_Window& window) {
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(&window, &width, &height);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo fails unless the version field is filled in first.
    SDL_VERSION(&info.version);
    XWindowAttributes attributes;
    if (SDL_GetWindowWMInfo(&window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
        XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0) {
        width = attributes.width;
        height = attributes.height;
    }
#endif
    return {width, height};
}
