/*
 * Looks on the root window of the window's own X display for the property a window manager sets
 * there. Builds without X11 answer true.
 */
#include "runtime/sdl/sdl_x11.h"

#include <SDL_syswm.h>

namespace rt {

bool sdl_window_manager_grants_fullscreen(SDL_Window* window) {
#if defined(FIREPIT_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* d = info.info.x11.display;
    // A window manager of the common desktop standard names its own window on the root.
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    // The True above keeps the lookup from creating the atom, so None means nobody has set such a
    // property.
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, rest = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type,
                                          &format, &items, &rest, &data);
    // Only the property's presence counts, so its data is freed unread.
    if (data) XFree(data);
    return status == Success && type != None && items > 0;
#else
    (void)window;
    return true;
#endif
}

}  // namespace rt
