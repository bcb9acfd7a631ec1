// The room decorations. Their flicker draws from the shared generator every step, so they
// belong to the simulation: every machine runs them alike, drawn or not.
#include "game/backcont.h"
#include "levels/effects.h"
#include "runtime/draw.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/world.h"

void LightBeam::on_draw() {
    rt::draw_set_blend_mode(rt::bm_add);
    rt::draw_sprite(sprite_index, image_index, x, y);
    rt::draw_set_blend_mode(rt::bm_normal);
}

void Flames::on_create() {
    image_speed = 0.2 + rt::random(0.1);
}

void Flames::on_step() {
    y = ystart + rt::random(3);
}

void NewFlames::on_create() {
    image_speed = 0.2 + rt::random(0.1);
    x += 5;
}

void NewFlames::on_step() {
    y = ystart + rt::random(2);
    const double xs = image_xscale;
    image_xscale = rt::choose({xs, xs, xs, xs, -xs});  // flips one step in five
    image_speed = 0.2 + rt::random(0.1);
}

void WallB::on_create() {
    image_speed = 0;
    image_index = 0;
}

void WallB::on_step() {
    if (rt::gt(rt::field<BackCont>(&BackCont::crates), 49)) image_index = 1;
}
