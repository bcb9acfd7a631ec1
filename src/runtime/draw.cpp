/*
 * Keeps the drawing state and turns each shape call into pixels, either in one fixed-size
 * framebuffer or in a surface. A frame runs draw_begin_room, draw_begin_gui, draw_end_frame, and
 * the pass this leaves in g_pass decides how caller coordinates map to the screen. Each shape asks
 * current_target() for a canvas with its offset and scale, gives up when there is none, and hands
 * pixel positions to the raster functions with the current colour, alpha and blend mode.
 * Everything lives in file-level globals, and only the frame counter is atomic. Colours are
 * integers with red in the low byte, then green, then blue.
 */
#include "runtime/draw.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "runtime/draw_target.h"
#include "runtime/real.h"
#include "runtime/surface.h"

namespace rt {

namespace {

// With none, only a surface target can be drawn to; the screen takes nothing.
enum class Pass { none, room, gui };

// The initial values double as the reset values: draw_reset_state() assigns a fresh State.
struct State {
    int colour = c_black;
    double alpha = 1;
    int font = 0;
    int halign = fa_left, valign = fa_top;
    int blend = bm_normal;
};

constexpr Pixel opaque_black = 0xFF000000u;

State g_state;
std::vector<Pixel> g_framebuffer(static_cast<std::size_t>(framebuffer_w) * framebuffer_h,
                                 opaque_black);
Pass g_pass = Pass::none;
// Used in the room pass only; the GUI pass and surfaces have their origin at 0, 0.
double g_view_x = 0, g_view_y = 0;
int g_gui_w = framebuffer_w, g_gui_h = framebuffer_h;
// Only stored and reported here: the shapes below draw whatever it says, so a caller has to ask
// draw_is_enabled().
bool g_enabled = true;
bool g_rasterize = true;
std::atomic<long long> g_frames_begun{0};  // read by the debug output's watcher too
// The one object current_target() fills and points to, so each call overwrites the result of the
// call before.
draw_internal::Target g_target;

raster::Canvas screen_canvas() {
    return {g_framebuffer.data(), framebuffer_w, framebuffer_h, true};
}

}  // namespace

// --- Frame ---

void draw_begin_room(double view_x, double view_y) {
    // Frames are counted by their room pass alone. Relaxed order is enough because the count
    // publishes no other data.
    g_frames_begun.fetch_add(1, std::memory_order_relaxed);
    g_pass = Pass::room;
    g_view_x = view_x;
    g_view_y = view_y;
    // current_target() puts a surface before the screen, so one still set from earlier would
    // swallow the drawing of this pass.
    draw_internal::surface_targets_clear();
}

void draw_begin_gui() {
    g_pass = Pass::gui;
    draw_internal::surface_targets_clear();
}

void draw_end_frame() {
    g_pass = Pass::none;
}

long long draw_frame_count() {
    return g_frames_begun.load(std::memory_order_relaxed);
}

const std::uint32_t* framebuffer_pixels() {
    // The vector keeps its size for the whole run, so this pointer stays valid from frame to
    // frame.
    return g_framebuffer.data();
}
int framebuffer_width() {
    return framebuffer_w;
}
int framebuffer_height() {
    return framebuffer_h;
}

void draw_enable_drawevent(bool enable) {
    g_enabled = enable;
}
bool draw_is_enabled() {
    return g_enabled;
}
void renderer_set_rasterize(bool on) {
    g_rasterize = on;
}
bool renderer_rasterize() {
    return g_rasterize;
}

// Leaves the framebuffer's pixels, the view offset, the frame count and the rasterize switch as
// they are.
void draw_reset_state() {
    g_state = State{};
    g_gui_w = framebuffer_w;
    g_gui_h = framebuffer_h;
    g_enabled = true;
    g_pass = Pass::none;
    surface_free_all();
}

void display_set_gui_size(int width, int height) {
    // One bad dimension resets both. This keeps the GUI size above zero, which current_target()
    // needs because it divides by it.
    if (width <= 0 || height <= 0) {
        g_gui_w = framebuffer_w;
        g_gui_h = framebuffer_h;
    } else {
        g_gui_w = width;
        g_gui_h = height;
    }
}
int display_get_gui_width() {
    return g_gui_w;
}
int display_get_gui_height() {
    return g_gui_h;
}

namespace draw_internal {

// Returns null when there is nothing to draw on, which every caller must check. The result holds
// only until the next call.
const Target* current_target() {
    // A surface wins over the pass and over the rasterize switch, so surfaces are still drawn to
    // between frames and with rasterizing off.
    if (raster::Canvas* c = surface_canvas_for_target()) {
        g_target = Target{*c, 0, 0, 1, 1};
        return &g_target;
    }
    if (g_pass == Pass::none || !g_rasterize) return nullptr;
    if (g_pass == Pass::room) {
        g_target = Target{screen_canvas(), g_view_x, g_view_y, 1, 1};
    } else {
        // Stretches the GUI's own size over the whole framebuffer: a GUI twice as wide as the
        // framebuffer gets a horizontal scale of 0.5.
        g_target = Target{screen_canvas(), 0, 0, static_cast<double>(framebuffer_w) / g_gui_w,
                          static_cast<double>(framebuffer_h) / g_gui_h};
    }
    return &g_target;
}

raster::Paint state_paint() {
    return {0xFFFFFF, alpha_byte(g_state.alpha), state_blend()};
}

std::uint32_t state_colour() {
    // Drops anything above the 24 colour bits, so a colour of -1 draws as 0xFFFFFF.
    return static_cast<std::uint32_t>(g_state.colour) & 0xFFFFFF;
}
int state_blend() {
    // Any mode other than bm_add draws as normal, though draw_get_blend_mode() still reports the
    // mode that was set.
    return g_state.blend == bm_add ? raster::blend_add : raster::blend_normal;
}

}  // namespace draw_internal

// --- State ---

void draw_set_colour(int colour) {
    g_state.colour = colour;
}
int draw_get_colour() {
    return g_state.colour;
}
void draw_set_alpha(double alpha) {
    // NaN is stored as 0; other values are kept as given, even outside 0..1, and read back
    // unchanged.
    g_state.alpha = std::isnan(alpha) ? 0 : alpha;
}
double draw_get_alpha() {
    return g_state.alpha;
}
void draw_set_font(int font) {
    g_state.font = font;
}
int draw_get_font() {
    return g_state.font;
}
void draw_set_halign(int halign) {
    g_state.halign = halign;
}
void draw_set_valign(int valign) {
    g_state.valign = valign;
}
int draw_get_halign() {
    return g_state.halign;
}
int draw_get_valign() {
    return g_state.valign;
}
void draw_set_blend_mode(int mode) {
    g_state.blend = mode;
}
int draw_get_blend_mode() {
    return g_state.blend;
}

// --- Colours ---

int make_colour_rgb(int red, int green, int blue) {
    // Clamping first keeps a channel from spilling into the next one. For example 255, 128, 0
    // gives 255 + 32768 = 33023.
    return std::clamp(red, 0, 255) + std::clamp(green, 0, 255) * 256 +
           std::clamp(blue, 0, 255) * 65536;
}

int make_colour_hsv(double hue, double saturation, double value) {
    // The classic six-sector conversion on 0..255 inputs.
    const double h = rt::clamp(hue, 0, 255) / 255 * 6, s = rt::clamp(saturation, 0, 255) / 255,
                 v = rt::clamp(value, 0, 255) / 255;
    // Hue 255 gives h = 6, one past the last sector. Held at sector 5 it has f = 1, so q equals p
    // and the colour meets that of hue 0.
    const int sector = std::min(5, static_cast<int>(std::floor(h)));
    const double f = h - sector, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // These are the values for sector 0, which the default case leaves alone.
    double r = v, g = t, b = p;
    switch (sector) {
        case 1:
            r = q;
            g = v;
            b = p;
            break;
        case 2:
            r = p;
            g = v;
            b = t;
            break;
        case 3:
            r = p;
            g = q;
            b = v;
            break;
        case 4:
            r = t;
            g = p;
            b = v;
            break;
        case 5:
            r = v;
            g = p;
            b = q;
            break;
        default:
            break;
    }
    return make_colour_rgb(static_cast<int>(rt::round(r * 255)),
                           static_cast<int>(rt::round(g * 255)),
                           static_cast<int>(rt::round(b * 255)));
}

int colour_get_red(int colour) {
    return colour & 255;
}
int colour_get_green(int colour) {
    return (colour >> 8) & 255;
}
int colour_get_blue(int colour) {
    return (colour >> 16) & 255;
}

int merge_colour(int colour1, int colour2, double amount) {
    // An amount outside 0..1 gives one of the two colours, not something beyond them.
    const double k = rt::clamp(amount, 0, 1);
    // Mixes one channel at a time, since blending the packed numbers would carry between channels:
    // from 0 to 200 at 0.25 gives 50.
    auto mix = [k](int a, int b) { return static_cast<int>(rt::round(a + (b - a) * k)); };
    return make_colour_rgb(mix(colour_get_red(colour1), colour_get_red(colour2)),
                           mix(colour_get_green(colour1), colour_get_green(colour2)),
                           mix(colour_get_blue(colour1), colour_get_blue(colour2)));
}

// --- Shapes ---

namespace {

using draw_internal::Target;

// The pixel rows and columns an area [x1, x2) x [y1, y2) of caller coordinates covers.
struct PixelBox {
    // Both ends are included, so x1 < x0 or y1 < y0 means that no pixel is covered.
    int x0, y0, x1, y1;
};
PixelBox cover(const Target& t, double x1, double y1, double x2, double y2) {
    double ax = t.tx(x1), bx = t.tx(x2), ay = t.ty(y1), by = t.ty(y2);
    // A negative scale would turn the ends round.
    if (ax > bx) std::swap(ax, bx);
    if (ay > by) std::swap(ay, by);
    // Keeps the values within the range of an int before they become pixel indices.
    auto lim = [](double v) { return std::clamp(v, -1e8, 1e8); };
    return {raster::first_centre_at(lim(ax)), raster::first_centre_at(lim(ay)),
            raster::first_centre_at(lim(bx)) - 1, raster::first_centre_at(lim(by)) - 1};
}

int point_pixel(double v) {
    return raster::pixel_of(std::clamp(v, -1e8, 1e8));
}

}  // namespace

void draw_clear(int colour) {
    draw_clear_alpha(colour, 1);
}

void draw_clear_alpha(int colour, double alpha) {
    const Target* t = draw_internal::current_target();
    if (!t) return;
    raster::Canvas c = t->canvas;
    // An opaque canvas ignores the alpha asked for. The state's alpha and blend mode play no part
    // in a clear.
    const std::uint32_t a = c.opaque ? 255 : draw_internal::alpha_byte(alpha);
    raster::clear(c, (static_cast<std::uint32_t>(colour) & 0xFFFFFF) | (a << 24));
}

void draw_point(double x, double y) {
    const Target* t = draw_internal::current_target();
    if (!t) return;
    raster::Canvas c = t->canvas;
    raster::plot(c, point_pixel(t->tx(x)), point_pixel(t->ty(y)), draw_internal::state_colour(),
                 draw_internal::state_paint());
}

void draw_rectangle(double x1, double y1, double x2, double y2, bool outline) {
    const Target* t = draw_internal::current_target();
    if (!t || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    // Whole-pixel corners are pixel indices; the area reaches one past the far corner.
    const PixelBox b =
        cover(*t, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1);
    if (b.x0 > b.x1 || b.y0 > b.y1) return;
    raster::Canvas c = t->canvas;
    const std::uint32_t col = draw_internal::state_colour();
    const raster::Paint p = draw_internal::state_paint();
    // An outline less than three pixels wide or high is all border, and drawing it as four sides
    // would paint some pixels twice.
    if (!outline || b.x1 - b.x0 < 2 || b.y1 - b.y0 < 2) {
        raster::fill_rect(c, b.x0, b.y0, b.x1, b.y1, col, p);
        return;
    }
    // Each border pixel once, so a faded outline has even corners.
    raster::fill_rect(c, b.x0, b.y0, b.x1, b.y0, col, p);
    raster::fill_rect(c, b.x0, b.y1, b.x1, b.y1, col, p);
    // The sides leave out the first and last rows, already drawn above. A 3 by 3 outline is 3 + 3
    // + 1 + 1 = 8 pixels.
    raster::fill_rect(c, b.x0, b.y0 + 1, b.x0, b.y1 - 1, col, p);
    raster::fill_rect(c, b.x1, b.y0 + 1, b.x1, b.y1 - 1, col, p);
}

void draw_line(double x1, double y1, double x2, double y2) {
    const Target* t = draw_internal::current_target();
    if (!t || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2))
        return;
    raster::Canvas c = t->canvas;
    const std::uint32_t col = draw_internal::state_colour();
    const raster::Paint p = draw_internal::state_paint();
    double fx1 = t->tx(x1), fy1 = t->ty(y1), fx2 = t->tx(x2), fy2 = t->ty(y2);
    // Ends far outside the canvas are first cut back to a margin around it (Liang-Barsky), so
    // the walk stays short; nearer lines are walked whole and clipped per pixel.
    const double m = 1024, lo_x = -m, hi_x = c.w + m, lo_y = -m, hi_y = c.h + m;
    auto far = [&](double x, double y) { return x < lo_x || x > hi_x || y < lo_y || y > hi_y; };
    if (far(fx1, fy1) || far(fx2, fy2)) {
        const double ddx = fx2 - fx1, ddy = fy2 - fy1;
        // The part of the line to keep, as fractions of its length from the first end.
        double k0 = 0, k1 = 1;
        const double pk[4] = {-ddx, ddx, -ddy, ddy};
        const double qk[4] = {fx1 - lo_x, hi_x - fx1, fy1 - lo_y, hi_y - fy1};
        for (int i = 0; i < 4; ++i) {
            // The line runs parallel to this edge, so if it starts outside it never comes in.
            if (pk[i] == 0) {
                if (qk[i] < 0) return;
                continue;
            }
            const double r = qk[i] / pk[i];
            // A negative pk means the line enters across this edge, a positive one that it leaves.
            // From x = -5000 to 100, the left edge at -1024 gives k0 = 3976 / 5100, which moves
            // the start to -1024.
            if (pk[i] < 0)
                k0 = std::max(k0, r);
            else
                k1 = std::min(k1, r);
        }
        // It leaves across one edge before it enters across another, so it misses the area
        // altogether.
        if (k0 > k1) return;
        // Both new ends are measured from the old start, which the next lines overwrite.
        const double sx = fx1, sy = fy1;
        fx1 = sx + ddx * k0;
        fy1 = sy + ddy * k0;
        fx2 = sx + ddx * k1;
        fy2 = sy + ddy * k1;
    }
    // Bresenham between the pixels holding the two ends, each pixel once.
    long long ax = point_pixel(fx1), ay = point_pixel(fy1);
    const long long bx = point_pixel(fx2), by = point_pixel(fy2);
    // dy is kept negative, so one error term serves both axes. From 0,0 to 3,1 the pixels are 0,0,
    // 1,0, 2,1 and 3,1.
    const long long dx = std::llabs(bx - ax), dy = -std::llabs(by - ay);
    const int stepx = ax < bx ? 1 : -1, stepy = ay < by ? 1 : -1;
    long long err = dx + dy;
    while (true) {
        if (ax >= 0 && ay >= 0 && ax < c.w && ay < c.h)
            raster::plot(c, static_cast<int>(ax), static_cast<int>(ay), col, p);
        // Tested after plotting, so the last pixel is drawn and a line of no length still gives
        // one pixel.
        if (ax == bx && ay == by) break;
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            ax += stepx;
        }
        if (e2 <= dx) {
            err += dx;
            ay += stepy;
        }
    }
}

void draw_circle(double x, double y, double radius, bool outline) {
    const Target* t = draw_internal::current_target();
    if (!t || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius) || radius < 0)
        return;
    raster::Canvas c = t->canvas;
    // Unequal scales, as a GUI size of another shape gives, turn the circle into an ellipse.
    const double cx = t->tx(x), cy = t->ty(y), rx = radius * std::fabs(t->sx),
                 ry = radius * std::fabs(t->sy);
    if (rx <= 0 || ry <= 0) return;
    auto inside = [&](int px, int py) {
        // A pixel counts when its centre lies within the ellipse. Radius 1 around 5,5 covers
        // columns and rows 4 and 5, a block of four pixels.
        const double u = (px + 0.5 - cx) / rx, v = (py + 0.5 - cy) / ry;
        return u * u + v * v <= 1.0;
    };
    // One spare pixel on each side allows for rounding, and the cut to the canvas bounds the work
    // for a huge radius.
    const int x0 = std::max(0, point_pixel(cx - rx) - 1),
              x1 = std::min(c.w - 1, point_pixel(cx + rx) + 1);
    const int y0 = std::max(0, point_pixel(cy - ry) - 1),
              y1 = std::min(c.h - 1, point_pixel(cy + ry) + 1);
    const std::uint32_t col = draw_internal::state_colour();
    const raster::Paint p = draw_internal::state_paint();
    for (int py = y0; py <= y1; ++py) {
        for (int px = x0; px <= x1; ++px) {
            if (!inside(px, py)) continue;
            // An outline pixel has at least one of its four neighbours outside the shape.
            // Neighbours are tested against the shape, not the canvas, so a circle cut by the
            // canvas edge gets no border along the cut.
            if (outline && inside(px - 1, py) && inside(px + 1, py) && inside(px, py - 1) &&
                inside(px, py + 1)) {
                continue;
            }
            raster::plot(c, px, py, col, p);
        }
    }
}

}  // namespace rt
