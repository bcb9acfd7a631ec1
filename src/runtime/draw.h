// Drawing into the current target (the room framebuffer through view 0, the GUI layer, or a
// surface). Colours are the game's integers: red + green * 256 + blue * 65536.
#pragma once

namespace rt {

constexpr int c_black = 0, c_white = 16777215, c_red = 255;

// The sprite drawn with frame floor(subimg) mod its frame count (-1 means the calling
// instance's image_index, resolved by the caller), scaled, rotated, blended and faded.
void draw_sprite_ext(int sprite, double subimg, double x, double y, double xscale, double yscale,
                     double angle, int colour, double alpha);
void draw_sprite(int sprite, double subimg, double x, double y);

}  // namespace rt
