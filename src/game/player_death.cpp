// How a Player dies: enemies, the fire pit, other players' weapons, a versus slash, the boss's
// shot. Every death leaves a corpse and the dropped gun, counts in the game record and, with
// respawning on, a respawn object.
#include "game/discs.h"
#include "game/effects.h"
#include "game/enemy.h"
#include "game/explosives.h"
#include "game/globals.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/player_respawn.h"
#include "game/projectiles.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game/uber_cont.h"
#include "lockstep/globals.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/world.h"

namespace {

// The dropped gun: a laser rifle stays while a charging laser follows it.
void throw_gun(const Player& p) {
    // `Laser::on_step` looks for a `ZCorpseLaser` once its master is gone, so a dropped rifle must
    // be of that kind for the charge to follow it.
    rt::Instance* g = rt::eq(p.wep, 14)
                          ? static_cast<rt::Instance*>(rt::create<ZCorpseLaser>(p.x, p.y))
                          : static_cast<rt::Instance*>(rt::create<ZCorpse>(p.x, p.y));
    player_throw_gun(p, g, p.wep);
}

}  // namespace

// Causes 1 to 3 are a Zombie, Flyer or Fattie, 4 to 6 the same ones angry, and 8 is leaving the
// room.
void count_death_cause(double k) {
    if (UberCont* uc = rt::first<UberCont>()) {
        uc->death.add(k, 1);
        uc->lastdeath = k;
    }
}

void player_throw_gun(const Player& p, rt::Instance* debris, double w) {
    const double dir = rt::random(360);
    const double spd = rt::random(1) + 0.5;
    // Tested only after both draws, so a failed creation leaves the random sequence where a
    // successful one would.
    if (!debris) return;
    debris->sprite_index = static_cast<int>(p.gun_sprite(w));
    debris->image_index = p.image_index;
    debris->image_xscale = p.right;
    debris->motion_add(dir, spd);
    debris->vspeed -= 2;
}

void Player::on_destroy() {
    // The tutorial is won: the figure just goes.
    const int tut_win = rt::object_find("TutWin");
    // `object_find` gives a negative index when no object has that name, which must not reach
    // `instance_exists`.
    if (tut_win >= 0 && rt::instance_exists(tut_win)) return;
    const int me = id();
    rt::with<Mine>([me](Mine& m) {
        if (rt::eq(m.master, me)) m.instance_destroy();
    });
    if (UberCont* uc = rt::first<UberCont>()) uc->deaths += 1;
    scrSound(snd_death);
    if (ZCorpse* body = rt::create<ZCorpse>(x, y)) {
        body->sprite_index = sprite_index;
        body->image_index = image_index;
        body->image_xscale = right;
    }
    throw_gun(*this);
    // Weapon 11 is the dual pistols, so a second gun flies off with its own random direction.
    if (rt::eq(wep, 11)) throw_gun(*this);
    if (rt::gt(g_conf_respawn, 0)) {
        // The counters are handed over here because this Player is about to vanish. The delay
        // turns seconds into steps: 3 seconds at 30 steps per second give 90.
        if (respawn* r = rt::create<respawn>(xstart, ystart)) {
            r->alarm[0] = g_dp_framerate * g_conf_respawn;
            r->mykills = mykills;
            r->mycrates = mycrates;
            r->myobject = object_index();
            // The death is added to the copy, and the new figure receives the raised count from
            // it.
            r->mydeaths = mydeaths + 1;
            r->skin = skin;
            r->dp_index = dp_index;
        }
    }
}

void Player::health_death() {
    // Destroying comes first: `on_destroy` has then already copied `mykills` to the respawn
    // object, so the credit below cannot raise the dead player's own count.
    instance_destroy();
    rt::with<Player>([](Player& other) { other.mykills += 1; });
}

void Player::on_outside_room() {
    instance_destroy();
    count_death_cause(8);
}

void Player::collide_enemy(enemy& other) {
    if (rt::gt(other.death, 0.5) || rt::gt(shield, 0)) return;
    double k = 0;
    const int kind = other.object_index();
    if (kind == obj_Zombie) k = 1;
    if (kind == obj_Flyer) k = 2;
    if (kind == obj_Fattie) k = 3;
    if (k > 0) {
        // An angry Flyer gives 2 + 3 = 5. Any other kind of enemy leaves `k` at 0: it still kills,
        // but no cause is recorded.
        if (rt::gt(other.angry, 0.5)) k += 3;
        count_death_cause(k);
    }
    instance_destroy();
}

void Player::collide_slash(Slash& other) {
    if (rt::eq(other.master, id()) || !rt::instance_exists(obj_VersusMode)) return;
    // The slasher may be gone by now; then nobody is credited, but the victim still dies.
    if (Player* m = rt::instance_get_as<Player>(static_cast<int>(other.master))) m->mykills += 1;
    instance_destroy();
}

void Player::collide_boss_attack(Boss1Attack&) {
    instance_destroy();
}

void Player::collide_flame(Flame&) {
    // Flames push up only a figure with something solid right beneath it; in the air its speed is
    // left alone.
    if (!place_free(x, y + 1)) vspeed = -2;
}
