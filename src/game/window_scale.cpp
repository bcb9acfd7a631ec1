#include "game/window_scale.h"

#include "game/ini_typed.h"
#include "runtime/ini.h"
#include "runtime/real.h"
#include "runtime/window.h"

namespace {

// The scale the window takes out of full screen: the controller's, kept here as well, since
// the full-screen keys also act while a match has the controller frozen. 0 until one is set.
double windowed_scale = 0;

}  // namespace

void window_scale_reset() {
    windowed_scale = 0;
}

void window_keep_scale(double scale) {
    windowed_scale = scale >= 1 ? scale : 1;
}

void window_set_scale(double scale) {
    if (!(scale >= 1)) scale = 1;
    windowed_scale = scale;
    const double w = 240 * scale;
    const double h = 160 * scale;
    if (rt::ne(rt::window_get_width(), w) || rt::ne(rt::window_get_height(), h)) {
        rt::window_set_size(static_cast<int>(w), static_cast<int>(h));
        // Cut toward zero, then halved by an arithmetic shift: an odd difference loses its
        // half pixel and a negative one rounds down (-5 gives -3).
        const int dx = static_cast<int>(rt::display_get_width() - w);
        const int dy = static_cast<int>(rt::display_get_height() - h);
        rt::window_set_position(dx >> 1, dy >> 1);
    }
}

void scrFullscreen() {
    const bool f = !rt::window_get_fullscreen();
    if (f) {
        rt::window_set_fullscreen(true);
    } else {
        rt::window_set_fullscreen(false);
        if (windowed_scale >= 1) {
            window_set_scale(windowed_scale);
        } else {
            rt::window_center();
        }
    }
    rt::ini_open("settings.ini");
    ini_write_bool("graphics", "fullscreen", f ? 1 : 0);
    rt::ini_close();
}

double window_scale_max() {
    const int by_width = rt::display_get_width() / 240;
    const int by_height = rt::display_get_height() / 160;
    const int fit = by_width < by_height ? by_width : by_height;
    return fit < 1 ? 1 : fit;
}
