#include "runtime/draw.h"

// Stand-in until the software renderer lands: drawing does nothing.
namespace rt {

void draw_sprite_ext(int, double, double, double, double, double, double, int, double) {}
void draw_sprite(int sprite, double subimg, double x, double y) {
    draw_sprite_ext(sprite, subimg, x, y, 1, 1, 0, c_white, 1);
}

}  // namespace rt
