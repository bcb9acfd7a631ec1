// Cutting a corpse in two: each half gets a picture of its side of the cut, made on a small
// surface where the corpse is drawn and the other side painted over in the key colour.
#include "game/object_ids.h"
#include "game/sprite_ids.h"
#include "levels/effects.h"
#include "runtime/draw.h"
#include "runtime/real.h"
#include "runtime/sprite.h"
#include "runtime/surface.h"
#include "runtime/world.h"

namespace {

constexpr int cut_size = 40;
constexpr int key_colour = 65535;  // pure yellow: no sprite of the game uses it

// The surface cleared to the key colour, the corpse drawn at its centre and one side of the
// cut line painted over (mask_yscale 10 or -10 picks the side); the picture becomes a sprite.
int half_picture(int surface, const rt::Instance& corpse, double cut_angle, double mask_yscale) {
    rt::draw_clear(key_colour);
    rt::draw_sprite_ext(corpse.sprite_index, corpse.image_index, cut_size / 2.0, cut_size / 2.0,
                        corpse.image_xscale, corpse.image_yscale, corpse.image_angle, rt::c_white,
                        1);
    rt::draw_sprite_ext(spr_cutmask, 0, cut_size / 2.0, cut_size / 2.0, 10, mask_yscale,
                        cut_angle, rt::c_white, 1);
    return rt::sprite_create_from_surface(surface, 0, 0, cut_size, cut_size, true, true,
                                          cut_size / 2, cut_size / 2);
}

}  // namespace

void scrHalf(rt::Instance& corpse, const rt::Instance& stripe) {
    const int surface = rt::surface_create(cut_size, cut_size);
    rt::surface_set_target(surface);
    const double angle = corpse.image_angle;
    const double cut = stripe.image_angle;

    // Each half gets its picture, takes its place and is pushed off by 1 along the corpse's
    // angle, the two halves opposite ways.
    const auto half = [&](double mask_yscale, double hx, double hy, double dir) {
        const int picture = half_picture(surface, corpse, cut, mask_yscale);
        if (ZCorpseHalf* h = rt::create<ZCorpseHalf>(hx, hy)) {
            h->sprite_index = picture;
            h->motion_add(dir, 1);
        } else {
            rt::sprite_delete(picture);
        }
    };
    half(10, stripe.x, stripe.y, angle);
    half(-10, corpse.x, corpse.y, angle + 180);
    rt::surface_reset_target();
    // The pictures are copies: the surface is not needed any more.
    rt::surface_free(surface);
    corpse.instance_destroy();
}
