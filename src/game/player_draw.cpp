// How a Player looks: its drawing, and the character set-up that dresses it in its player's
// choice for the match, or in a random character unlike the others'.
#include <vector>

#include "game/globals.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/sprite_ids.h"
#include "game/uber_cont.h"
#include "runtime/draw.h"
#include "runtime/real.h"
#include "runtime/world.h"

namespace {

// The match's choice for a slot, or nothing: a slot whose machine has not announced one, and
// anything that is no character, counts as no choice.
bool slot_has_choice(double slot) {
    return character_valid(dp_skin.get(slot));
}

}  // namespace

void Player::on_draw() {
    const double dx = rt::round(x), dy = rt::round(y);
    const int col = static_cast<int>(mycol);
    // Behind the figure: the katana-mode mark and the flamethrower's tank.
    if (rt::instance_exists(obj_KatanaMode)) {
        rt::draw_sprite_ext(spr_katana_mark, 0, dx, dy, right, 1, 0, col, 1);
    }
    if (rt::eq(wep, 8)) rt::draw_sprite_ext(spr_flamethrower_tank, 0, dx, dy, right, 1, 0, col, 1);
    rt::draw_sprite_ext(sprite_index, image_index, dx, dy, right, 1, 0, col, 1);
    // In front of it: the gun, at its recoil frame; the dual pistols twice, mirrored.
    const int gun = static_cast<int>(gun_sprite(wep));
    const double frame = rt::floor(gunimg);
    rt::draw_sprite_ext(gun, frame, dx, dy, right, 1, 0, col, 1);
    if (rt::eq(wep, 11)) rt::draw_sprite_ext(gun, frame, dx, dy, -right, 1, 0, col, 1);
}

void Player::setup_character() {
    skin = dp_skin.get(dp_index);
    if (!slot_has_choice(dp_index)) {
        // Unlike every other Player, in instance order, however many there are.
        std::vector<double> others;
        for (rt::Instance* i : rt::instances_of(obj_Player)) {
            if (i != this) others.push_back(static_cast<Player*>(i)->skin);
        }
        skin = scrGenCharacter(others);
    } else {
        // A Player without a choice that wears this one is set up again now, seeing this
        // Player in it already.
        for (rt::Instance* i : rt::instances_of(obj_Player)) {
            auto* q = static_cast<Player*>(i);
            if (q == this || !rt::instance_get(q->id())) continue;
            if (rt::eq(q->skin, skin) && !slot_has_choice(q->dp_index)) q->setup_character();
        }
    }
    scrPlayerSetSkin(skin);
    if (UberCont* uc = rt::first<UberCont>()) uc->skin = skin;
}
