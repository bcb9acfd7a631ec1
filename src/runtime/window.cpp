/*
 * Passes window calls to the installed backend or, without one, to a set of stored values, and
 * maps the pointer from the window to the GUI layer. Each forwarded call picks its target through
 * sys() at that moment, so a backend can be swapped between calls. The caption is also kept apart
 * from the target, which lets it survive a swap.
 */
#include "runtime/window.h"

#include <algorithm>
#include <cmath>

#include "runtime/draw.h"

namespace rt {

namespace {

constexpr int kMaxSide = 16384;

int clamp_side(int v) { return std::clamp(v, 1, kMaxSide); }

// The window without a display: values set are values read.
struct HeadlessWindow final : WindowSystem {
    int display_w = 1920, display_h = 1080;
    int w = 240, h = 160, px = 840, py = 460;
    bool full = false;
    std::string caption = "Firepit";

    void set_size(int width, int height) override {
        w = width;
        h = height;
    }
    void set_position(int x, int y) override {
        px = x;
        py = y;
    }
    void set_fullscreen(bool f) override { full = f; }
    bool fullscreen() override { return full; }
    // Full screen only masks the stored size and position, so leaving it brings the windowed
    // values back.
    int width() override { return full ? display_w : w; }
    int height() override { return full ? display_h : h; }
    int x() override { return full ? 0 : px; }
    int y() override { return full ? 0 : py; }
    void set_caption(const std::string& c) override { caption = c; }
    int display_width() override { return display_w; }
    int display_height() override { return display_h; }
};

HeadlessWindow g_headless;
WindowSystem* g_system = nullptr;
std::string g_caption = "Firepit";
double g_gui_x = 0, g_gui_y = 0;

WindowSystem& sys() { return g_system ? *g_system : g_headless; }

}  // namespace

void window_set_size(int width, int height) { sys().set_size(clamp_side(width), clamp_side(height)); }
void window_set_position(int x, int y) {
    x = std::clamp(x, -kMaxSide, kMaxSide);
    y = std::clamp(y, -kMaxSide, kMaxSide);
    sys().set_position(x, y);
}
void window_center() {
    WindowSystem& s = sys();
    // An arithmetic shift: an odd difference loses its half pixel and -5 gives -3.
    window_set_position((s.display_width() - s.width()) >> 1, (s.display_height() - s.height()) >> 1);
}
void window_set_fullscreen(bool full) { sys().set_fullscreen(full); }
bool window_get_fullscreen() { return sys().fullscreen(); }
int window_get_width() { return sys().width(); }
int window_get_height() { return sys().height(); }
int window_get_x() { return sys().x(); }
int window_get_y() { return sys().y(); }
void window_set_caption(const std::string& caption) {
    g_caption = caption;
    sys().set_caption(caption);
}
std::string window_get_caption() { return g_caption; }
int display_get_width() { return sys().display_width(); }
int display_get_height() { return sys().display_height(); }

double device_mouse_x_to_gui(int) {
    const AppRect r = application_get_position();
    // With a rectangle from 240 to 1680 and a GUI 240 wide, a pointer at 960 gives 720 / 1440 *
    // 240 = 120. The test also keeps an empty rectangle from dividing by zero.
    if (r.right - r.left > 0) {
        g_gui_x = (window_mouse_get_x() - r.left) / (r.right - r.left) * display_get_gui_width();
    }
    return g_gui_x;
}

double device_mouse_y_to_gui(int) {
    const AppRect r = application_get_position();
    if (r.bottom - r.top > 0) {
        g_gui_y = (window_mouse_get_y() - r.top) / (r.bottom - r.top) * display_get_gui_height();
    }
    return g_gui_y;
}

AppRect picture_rect(int ww, int wh, int pw, int ph) {
    // A minimised window shows nothing: an empty rectangle, which the pointer conversions know.
    if (pw <= 0 || ph <= 0 || ww <= 0 || wh <= 0) return {0, 0, 0, 0};
    // Integer division rounds down: 240 x 160 in a 1920 x 1080 window gives min(8, 6) = 6, so 1440
    // x 960 at (240, 60).
    const int scale = std::min(ww / pw, wh / ph);
    int w = pw * scale, h = ph * scale;
    if (scale < 1) {
        // Smaller than the picture: all of it, scaled down to the side that limits, rather
        // than a crop that hides the edges (a name prompt, a counter).
        const long long across = static_cast<long long>(pw) * wh, down = static_cast<long long>(ph) * ww;
        // The larger product tells which side limits. For 240 x 160 in a 200 x 160 window, 38400
        // beats 32000: the width is 200 and the height 32000 / 240 = 133.
        w = across > down ? ww : static_cast<int>(across / ph);
        h = across > down ? static_cast<int>(down / pw) : wh;
        // A very long picture can round its short side to 0, which would read as an empty
        // rectangle.
        w = std::max(1, w);
        h = std::max(1, h);
    }
    const int left = (ww - w) / 2, top = (wh - h) / 2;
    return {static_cast<double>(left), static_cast<double>(top), static_cast<double>(left + w),
            static_cast<double>(top + h)};
}

void window_set_system(WindowSystem* system) {
    g_system = system;
    // Only the caption is carried over; size, position and full screen stay as the backend has
    // them.
    if (system) system->set_caption(g_caption);
}

void window_headless_display(int width, int height) {
    g_headless.display_w = clamp_side(width);
    g_headless.display_h = clamp_side(height);
}

void window_headless_reset() {
    // This also undoes window_headless_display, while an installed backend stays in place.
    g_headless = HeadlessWindow{};
    g_caption = "Firepit";
}

}  // namespace rt
