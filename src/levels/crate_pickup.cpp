// Picking up a crate: scoring, the swap countdown of every player it counts for, the weapon
// swap, and the goal crate.
#include <vector>

#include "game/backcont.h"
#include "game/effects.h"
#include "game/globals.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game/uber_cont.h"
#include "game/weapons.h"
#include "levels/challenge_win.h"
#include "levels/crates.h"
#include "levels/tut_spawner.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

void add_run_crate() {
    rt::field_set<BackCont>(&BackCont::crates, rt::field<BackCont>(&BackCont::crates) + 1);
}

// The old weapon flies off as a tumbling corpse, as a dead player's does.
void throw_gun(const Player& p, double w) {
    player_throw_gun(p, rt::create<ZCorpse>(p.x, p.y), w);
}

}  // namespace

void smoke_burst(double x, double y) {
    for (int i = 0; i < 5; ++i) {
        Smoke* s = smoke_at(x, y);
        const double dir = rt::random(360);
        const double spd = 1 + rt::random(1);
        if (s) s->motion_add(dir, spd);
    }
}

WepText* weptext_at(double x, double y, const std::string& text) {
    WepText* t = rt::create<WepText>(x, y);
    if (t) t->mytext = text;
    return t;
}

void crate_swap(Player& p) {
    const double w = p.wep;
    if (!(rt::eq(w, 14) && rt::instance_exists(obj_Laser))) {
        throw_gun(p, w);
        if (rt::eq(w, 11)) throw_gun(p, w);
    }
    p.lastwep = w;
    double n = scrGenWeapon({w});
    const bool tutorial = rt::instance_exists(obj_TutSpawner);
    if (tutorial) {
        do {
            n = rt::choose({2, 3, 6, 11});
        } while (rt::eq(n, w));
    }
    if (UberCont* uc = rt::first<UberCont>(); uc && !rt::eq(uc->newwep, 0)) {
        // A weapon unlocked at the end of the last run comes with the first swap.
        n = uc->newwep;
        uc->newwep = 0;
    }
    if (tutorial && rt::lt(rt::field<BackCont>(&BackCont::crates), 2) &&
        !rt::truthy(rt::field<UberCont>(&UberCont::tutorial))) {
        n = 0;  // the tutorial's first two crates leave the player unarmed
    }
    if (rt::instance_exists(obj_Chall09)) n = 5;  // katana only
    if (rt::instance_exists(obj_Chall11)) n = 4;  // revolver only, over the katana
    p.wep = n;
    const bool armed = !rt::eq(n, 0);
    const auto k = static_cast<std::size_t>(n);
    weptext_at(p.x, p.y - 10, armed && k < p.wepnam.size() ? p.wepnam[k] : "excellent");
    p.alarm[0] = 1;
    p.can_shoot = 1;
    p.gunimg = 0;
    p.safediscs = 50;
    p.nextwep_in = 5;
}

void Crate::collide_player(Player& picker) {
    scrSound(snd_crate);
    // Whose countdown the crate counts for: the picker's, or every player's in a mode with
    // several; nobody's in the challenge without shooting (`Chall07`).
    std::vector<Player*> targets;
    if (!rt::instance_exists(obj_Chall07)) {
        if (rt::instance_exists(obj_CoopMode) || rt::instance_exists(obj_VersusMode)) {
            for (rt::Instance* i : rt::instances_of(obj_Player)) {
                targets.push_back(static_cast<Player*>(i));
            }
        } else {
            targets.push_back(&picker);
        }
    }
    for (Player* p : targets) {
        if (!rt::instance_get(p->id())) continue;
        const double s = p == &picker ? g_conf_nextwep_self : g_conf_nextwep_other;
        if (rt::le(s, 0)) continue;
        p->nextwep_in = rt::min(p->nextwep_in, s) - 1;
        if (rt::gt(p->nextwep_in, 0)) {
            weptext_at(p->x, p->y - 10, rt::string(p->nextwep_in) + "!");
        } else {
            crate_swap(*p);
        }
    }
    smoke_burst(x, y);
    picker.mycrates += 1;
    add_run_crate();
    if (rt::instance_exists(obj_TutSpawner)) {
        rt::field_set<TutSpawner>(&TutSpawner::enemymax,
                                  rt::field<BackCont>(&BackCont::crates) - 1);
    } else if (UberCont* uc = rt::first<UberCont>()) {
        uc->crates += 1;
    }
    rt::instance_create(0, 0, obj_Crate);
    instance_destroy();
}

void WinCrate::collide_player(Player& picker) {
    picker.mycrates += 1;
    if (UberCont* uc = rt::first<UberCont>()) uc->tutorial = 1;
    weptext_at(x, y - 10, "success");
    instance_destroy();  // the rest still runs
    smoke_burst(x, y);
    add_run_crate();
    picker.alarm[0] = 1;
    picker.can_shoot = 1;
    picker.gunimg = 0;
    scrSound(snd_crate);
    rt::instance_destroy(obj_Timer);
    rt::instance_destroy(obj_enemy);
    rt::instance_destroy(obj_JAPANESE);
    const double level = rt::field<UberCont>(&UberCont::challenge);
    rt::with<Player>([level](Player& p) {
        p.wep = 0;
        p.won = 1;
        if (challengewin* carrier = rt::create<challengewin>(p.x, p.y)) carrier->level = level;
    });
}
