#pragma once
// The size a window really has in pixels. Without a window manager (a bare X server, a kiosk) SDL takes a
// fullscreen switch that nobody carried out as done, and reports the display's size for a window that kept
// its own; on X11 the X server is asked instead. Apart from Window.cpp, whose names X11's headers clash with.
#include <utility>

struct SDL_Window;

std::pair<int, int> RealDrawableSize(SDL_Window& window);
