// Surfaces: off-screen pictures to draw on, in any event. A surface keeps the alpha it is
// drawn with, so a picture made on it can become a sprite with transparent parts.
#pragma once

#include <cstdint>

namespace rt {

constexpr int surface_max_side = 4096;

// A new surface, transparent black; -1 when a side is not 1..surface_max_side.
int surface_create(int width, int height);
// Frees it; when it is a drawing target, drawing goes back to what was before it.
void surface_free(int surface);
bool surface_exists(int surface);
int surface_get_width(int surface);  // -1 when none
int surface_get_height(int surface);
// Later drawing lands on the surface, in its own pixels (no view offset), until reset.
// Targets nest; false (and no change) when the surface does not exist.
bool surface_set_target(int surface);
// Back to the previous target; false when no surface was the target.
bool surface_reset_target();
// Its pixels (bytes R G B A), null when none.
const std::uint32_t* surface_pixels(int surface);
// Draws the surface with its top-left corner at (x, y), in the current blend mode and alpha.
void draw_surface(int surface, double x, double y);
// A new sprite (a run-time one) from the rectangle of the surface, origin (xorig, yorig),
// mask fitted to its opaque pixels. With removeback every pixel of the bottom-left pixel's
// colour becomes transparent. Smoothing is not done (edges stay as drawn). -1 when the
// surface does not exist or the rectangle is empty.
int sprite_create_from_surface(int surface, int x, int y, int width, int height, bool removeback,
                               bool smooth, int xorig, int yorig);
// Frees every surface (game restart).
void surface_free_all();

}  // namespace rt
