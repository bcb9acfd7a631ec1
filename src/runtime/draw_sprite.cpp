/*
 * Turns a sprite number and a frame value into one raster blit on the current target, with the
 * instance and plain forms both passing through draw_sprite_ext.
 */
#include <cmath>

#include "runtime/draw.h"
#include "runtime/draw_target.h"
#include "runtime/sprite.h"

namespace rt {

namespace {

// floor(subimg) mod count, wrapping negative frames upward; 0 for a value that is not a number.
int frame_of(double subimg, int count) {
    if (subimg >= 0 && subimg < count) return static_cast<int>(subimg);  // the usual case
    if (!std::isfinite(subimg)) return 0;
    // Floor comes before the remainder, so -0.5 counts as frame -1; with 4 frames fmod gives -1
    // and adding the count gives 3.
    double m = std::fmod(std::floor(subimg), static_cast<double>(count));
    if (m < 0) m += count;
    return static_cast<int>(m);
}

}  // namespace

void draw_sprite_ext(int sprite, double subimg, double x, double y, double xscale, double yscale,
                     double angle, int colour, double alpha) {
    const Sprite* s = sprite_get(sprite);
    // The empty check also keeps frame_of from dividing by a count of zero.
    if (!s || s->frames.empty() || s->width <= 0 || s->height <= 0) return;
    const draw_internal::Target* t = draw_internal::current_target();
    if (!t) return;
    const int f = frame_of(subimg, static_cast<int>(s->frames.size()));
    const std::vector<Pixel>& frame = s->frames[f];
    // Runs are handed over only when there is one entry per frame; otherwise the index could pass
    // their end, so the blit gets null.
    const FrameRuns* runs = s->runs.size() == s->frames.size() ? &s->runs[f] : nullptr;
    const raster::Paint paint{static_cast<std::uint32_t>(colour) & 0xFFFFFF,
                              draw_internal::alpha_byte(alpha), draw_internal::state_blend()};
    raster::Canvas c = t->canvas;
    // The target's scale applies to the sprite's size as well as its position, so a sprite keeps
    // its proportion to the GUI space.
    raster::blit(c, {frame.data(), s->width, s->height, runs}, t->tx(x), t->ty(y), s->xorigin,
                 s->yorigin, xscale * t->sx, yscale * t->sy, angle, paint);
}

void draw_sprite(int sprite, double subimg, double x, double y) {
    draw_sprite_ext(sprite, subimg, x, y, 1, 1, 0, c_white, 1);
}

void draw_instance_default(int sprite_index, double image_index, double x, double y,
                           double image_xscale, double image_yscale, double image_angle,
                           int image_blend, double image_alpha) {
    draw_sprite_ext(sprite_index, image_index, x, y, image_xscale, image_yscale, image_angle,
                    image_blend, image_alpha);
}

}  // namespace rt
