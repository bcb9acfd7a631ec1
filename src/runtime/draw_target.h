// Inside the renderer: where a draw call lands and how its coordinates map there. Shared by
// the shape, sprite, text, surface and background code; not for the game.
#pragma once

#include <cmath>

#include "runtime/raster.h"

namespace rt::draw_internal {

// A target with the mapping from the caller's coordinates: canvas = (v - offset) * scale.
struct Target {
    raster::Canvas canvas;
    double ox = 0, oy = 0, sx = 1, sy = 1;
    double tx(double x) const { return (x - ox) * sx; }
    double ty(double y) const { return (y - oy) * sy; }
};

// The current target, or null when drawing lands nowhere (screen drawing outside a pass or
// while rasterising is off).
const Target* current_target();
// A surface's canvas, when one is the drawing target.
raster::Canvas* surface_canvas_for_target();
// Drops every surface target (a new frame starts on the screen).
void surface_targets_clear();

// An alpha of 0..1 as the raster engine's 0..255: clamped, NaN as 0.
inline int alpha_byte(double alpha) {
    if (!(alpha > 0)) return 0;
    return alpha >= 1 ? 255 : static_cast<int>(std::lround(alpha * 255));
}

// The draw state as the raster engine wants it.
raster::Paint state_paint();   // draw alpha (clamped) and blend mode, no tint
std::uint32_t state_colour();  // 0xBBGGRR
int state_blend();

}  // namespace rt::draw_internal
