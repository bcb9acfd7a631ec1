/*
 * Keeps off-screen pixel buffers in a handle table, beside a stack of the ids being drawn to. The
 * innermost id on the stack supplies the canvas for drawing. Freeing a surface also takes its id
 * off the stack, so every id there names a live surface. Pixels leave a surface by a blit to the
 * current target or as a copy in a new sprite.
 */
#include "runtime/surface.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "runtime/draw_target.h"
#include "runtime/handles.h"
#include "runtime/sprite.h"

namespace rt {

namespace {

struct Surface {
    int w = 0, h = 0;
    std::vector<Pixel> px;
    // Borrows the pixels, so the canvas must not outlive the surface.
    raster::Canvas canvas() { return {px.data(), w, h, false}; }
};

HandleTable<Surface> g_surfaces;
std::vector<int> g_targets;  // the nested targets, innermost last
// Holds the canvas that surface_canvas_for_target hands out; the next call with a target
// overwrites it.
raster::Canvas g_target_canvas;

Surface* get(int id) {
    return handle_get(g_surfaces, id);
}

}  // namespace

int surface_create(int width, int height) {
    if (width < 1 || height < 1 || width > surface_max_side || height > surface_max_side) return -1;
    auto s = std::make_unique<Surface>();
    s->w = width;
    s->h = height;
    s->px.assign(static_cast<std::size_t>(width) * height, 0);
    return handle_take(g_surfaces, std::move(s));
}

void surface_free(int surface) {
    if (!get(surface)) return;
    // Drops every nesting of the surface, not just the innermost: targets 3, 5, 3 become 5 when 3
    // is freed. Without this, surface_canvas_for_target would look up a dead id and use the null
    // result.
    g_targets.erase(std::remove(g_targets.begin(), g_targets.end(), surface), g_targets.end());
    handle_free(g_surfaces, surface);
}

bool surface_exists(int surface) {
    return get(surface) != nullptr;
}

int surface_get_width(int surface) {
    const Surface* s = get(surface);
    return s ? s->w : -1;
}

int surface_get_height(int surface) {
    const Surface* s = get(surface);
    return s ? s->h : -1;
}

bool surface_set_target(int surface) {
    if (!get(surface)) return false;
    g_targets.push_back(surface);
    return true;
}

bool surface_reset_target() {
    if (g_targets.empty()) return false;
    g_targets.pop_back();
    return true;
}

const std::uint32_t* surface_pixels(int surface) {
    Surface* s = get(surface);
    return s ? s->px.data() : nullptr;
}

void draw_surface(int surface, double x, double y) {
    const Surface* s = get(surface);
    // With no current target nothing is drawn.
    const draw_internal::Target* t = draw_internal::current_target();
    if (!s || !t) return;
    raster::Canvas c = t->canvas;
    // A surface drawn onto itself would read pixels as it writes them: draw from a copy.
    std::vector<Pixel> copy;
    const Pixel* src = s->px.data();
    if (c.px == s->px.data()) {
        copy = s->px;
        src = copy.data();
    }
    raster::blit(c, {src, s->w, s->h}, t->tx(x), t->ty(y), 0, 0, t->sx, t->sy, 0,
                 draw_internal::state_paint());
}

int sprite_create_from_surface(int surface, int x, int y, int width, int height, bool removeback,
                               bool /*smooth*/, int xorig, int yorig) {
    const Surface* s = get(surface);
    if (!s || width < 1 || height < 1 || width > surface_max_side || height > surface_max_side)
        return -1;
    // Parts of the rectangle outside the surface stay transparent: with x = -1, column 0 stays 0
    // and column 1 reads surface column 0.
    std::vector<Pixel> px(static_cast<std::size_t>(width) * height, 0);
    for (int row = 0; row < height; ++row) {
        const int sy = y + row;
        if (sy < 0 || sy >= s->h) continue;
        for (int col = 0; col < width; ++col) {
            const int sx = x + col;
            if (sx >= 0 && sx < s->w)
                px[static_cast<std::size_t>(row) * width + col] =
                    s->px[static_cast<std::size_t>(sy) * s->w + sx];
        }
    }
    if (removeback) {
        // The key comes from the copied rectangle, not the surface, and alpha is masked off, so
        // pixels match on colour alone. If that corner lies outside the surface the key is black.
        const Pixel key = px[static_cast<std::size_t>(height - 1) * width] & 0xFFFFFF;
        for (Pixel& p : px) {
            if ((p & 0xFFFFFF) == key) p = 0;
        }
    }
    Sprite sprite;
    sprite.name = "surface sprite";
    sprite.width = width;
    sprite.height = height;
    sprite.xorigin = xorig;
    sprite.yorigin = yorig;
    sprite.frames.push_back(std::move(px));
    // Fitted after the background is cleared, so removed pixels do not widen the mask. If nothing
    // is left, the mask is the whole frame.
    sprite_fit_mask(sprite);
    return sprite_add(std::move(sprite));
}

void surface_free_all() {
    // The targets are cleared along with the table, as their ids would otherwise name freed
    // surfaces.
    g_targets.clear();
    g_surfaces.clear();
}

namespace draw_internal {

raster::Canvas* surface_canvas_for_target() {
    // Null tells the caller that no surface is the target.
    if (g_targets.empty()) return nullptr;
    g_target_canvas = get(g_targets.back())->canvas();
    return &g_target_canvas;
}

void surface_targets_clear() {
    g_targets.clear();
}

}  // namespace draw_internal

}  // namespace rt
