/*
 * Keeps background pictures in a table by index and draws one as a single copy or tiled across the
 * current target. Registration fills the table, and the size queries and the drawing go through
 * background_get, so an unknown index gives 0 or draws nothing.
 */
#include "runtime/background.h"

#include <cmath>
#include <memory>
#include <vector>

#include "runtime/draw_target.h"

namespace rt {

namespace {
// Gaps between registered indexes hold null. Each sprite has its own allocation, so growing the
// table leaves pointers from background_get valid; replacing that index or clearing the table ends
// them.
std::vector<std::unique_ptr<Sprite>> g_backgrounds;
}  // namespace

void background_register(int index, Sprite picture) {
    if (index < 0 || picture.frames.empty()) return;
    if (static_cast<std::size_t>(index) >= g_backgrounds.size()) g_backgrounds.resize(index + 1);
    sprite_make_runs(picture);
    g_backgrounds[index] = std::make_unique<Sprite>(std::move(picture));
}

const Sprite* background_get(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= g_backgrounds.size()) return nullptr;
    return g_backgrounds[index].get();
}

bool background_exists(int index) {
    return background_get(index) != nullptr;
}

int background_get_width(int index) {
    const Sprite* b = background_get(index);
    return b ? b->width : 0;
}

int background_get_height(int index) {
    const Sprite* b = background_get(index);
    return b ? b->height : 0;
}

void background_clear_all() {
    g_backgrounds.clear();
}

namespace {

// The first copy's position along one axis: the given one, or for a tiled axis the copy that
// starts at or just before the target's edge (in target pixels), and how many copies.
void copies(double pos, double size, double scale, double extent, bool tiled, double& first,
            int& count) {
    const double step = size * scale;
    if (!tiled || step <= 0) {
        first = pos;
        count = 1;
        return;
    }
    // With pos 70, step 32 and extent 100, first becomes 6, then -26, and count is ceil(126 / 32)
    // = 4: copies at -26, 6, 38 and 70 cover the axis.
    first = pos - std::floor(pos / step) * step;
    if (first > 0) first -= step;
    count = static_cast<int>(std::ceil((extent - first) / step));
}

}  // namespace

void draw_background_layer(int background, double x, double y, bool htiled, bool vtiled) {
    const Sprite* b = background_get(background);
    const draw_internal::Target* t = draw_internal::current_target();
    // A NaN or infinite position would otherwise reach the cast to int in copies, which is
    // undefined for such values.
    if (!b || !t || b->width <= 0 || b->height <= 0 || !std::isfinite(x) || !std::isfinite(y))
        return;
    raster::Canvas c = t->canvas;
    // Frame 0 exists because background_register refuses a sprite without frames.
    const raster::Image img{b->frames[0].data(), b->width, b->height,
                            b->runs.empty() ? nullptr : &b->runs[0]};
    const raster::Paint paint{0xFFFFFF, 255, raster::blend_normal};
    double fx, fy;
    int nx, ny;
    copies(t->tx(x), b->width, t->sx, c.w, htiled, fx, nx);
    copies(t->ty(y), b->height, t->sy, c.h, vtiled, fy, ny);
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            raster::blit(c, img, fx + i * b->width * t->sx, fy + j * b->height * t->sy, 0, 0, t->sx,
                         t->sy, 0, paint);
        }
    }
}

}  // namespace rt
