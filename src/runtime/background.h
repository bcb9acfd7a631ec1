// Background pictures and the drawing of a room's background layer. The world owns each
// room's layers (picture, offsets, speeds, tiling, visibility) and calls
// draw_background_layer for every visible layer at the start of its room pass.
#pragma once

#include "runtime/sprite.h"

namespace rt {

// A background picture is kept as a one-frame sprite (frame 0), origin unused.
void background_register(int index, Sprite picture);
const Sprite* background_get(int index);  // null when none
bool background_exists(int index);
int background_get_width(int index);  // 0 when none
int background_get_height(int index);
void background_clear_all();  // tests

// Draws the picture with its top-left corner at (x, y) of the room, repeated across the whole
// target horizontally when htiled and vertically when vtiled. Opaque and in normal blending,
// whatever the draw state says.
void draw_background_layer(int background, double x, double y, bool htiled, bool vtiled);

}  // namespace rt
