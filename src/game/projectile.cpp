/*
 * Answers yes or no from the touched player's id, the mode objects present and bulhit, without
 * changing any of them.
 */
#include "game/projectile.h"

#include "game/globals.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "runtime/real.h"
#include "runtime/world.h"

namespace {

bool is_master(const Player& touched, double master) {
    return rt::eq(touched.id(), master);
}

}  // namespace

bool versus_rule(const Player& touched, double master) {
    return !is_master(touched, master) && rt::instance_exists(obj_VersusMode);
}

// With neither mode object present this allows a hit on another player, while versus_rule refuses
// it.
bool coop_safe_rule(const Player& touched, double master) {
    return !is_master(touched, master) && !rt::instance_exists(obj_CoopMode);
}

bool bulhit_pellet_ready() {
    return rt::le(bulhit, 0);
}

bool bulhit_explosion_ready() {
    return rt::eq(bulhit, 0);
}
