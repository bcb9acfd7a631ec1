// What SDL cannot tell about an X display: whether a window manager runs there. Full screen is
// a request to the window manager; on a bare X server nobody grants it, yet SDL then reports
// the display's size for a window that keeps its old one.
#pragma once

#include <SDL.h>

namespace rt {

// False only on X without a window manager that takes full-screen requests (no
// _NET_SUPPORTING_WM_CHECK on the root window); true on every other video driver.
bool sdl_window_manager_grants_fullscreen(SDL_Window* window);

}  // namespace rt
