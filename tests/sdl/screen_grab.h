// Reads what the X server shows, as a person's screenshot would: the pixels of a rectangle of
// the root window. libX11 is loaded at run time so the test programs need no extra link.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <vector>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#define FIREPIT_HAVE_XLIB 1
#endif

namespace firepit_test {

// R G B A bytes per pixel (alpha 255), rows top to bottom; empty when the grab fails.
inline std::vector<std::uint32_t> grab_screen(int x, int y, int w, int h) {
    std::vector<std::uint32_t> out;
#ifdef FIREPIT_HAVE_XLIB
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return out;
    auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib, "XOpenDisplay"));
    auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(lib, "XCloseDisplay"));
    auto get_image = reinterpret_cast<XImage* (*)(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
        dlsym(lib, "XGetImage"));
    auto root_window = reinterpret_cast<Window (*)(Display*)>(dlsym(lib, "XDefaultRootWindow"));
    if (open_display && close_display && get_image && root_window) {
        if (Display* d = open_display(nullptr)) {
            if (XImage* img = get_image(d, root_window(d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                        ~0UL, ZPixmap)) {
                auto channel = [](unsigned long px, unsigned long mask) {
                    if (mask == 0) return 0u;
                    int shift = 0;
                    while (((mask >> shift) & 1) == 0) ++shift;
                    const unsigned long v = (px & mask) >> shift;
                    const unsigned long max = mask >> shift;
                    return static_cast<unsigned>(v * 255 / max);
                };
                out.resize(static_cast<size_t>(w) * h);
                for (int j = 0; j < h; ++j) {
                    for (int i = 0; i < w; ++i) {
                        const unsigned long px = XGetPixel(img, i, j);
                        out[static_cast<size_t>(j) * w + i] = channel(px, img->red_mask) |
                                                              channel(px, img->green_mask) << 8 |
                                                              channel(px, img->blue_mask) << 16 | 0xFF000000u;
                    }
                }
                XDestroyImage(img);
            }
            close_display(d);
        }
    }
    // libX11 stays loaded: its global state must stay reachable for the leak checker.
#else
    (void)x, (void)y, (void)w, (void)h;
#endif
    return out;
}

}  // namespace firepit_test
