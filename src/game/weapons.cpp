/*
 * Copies one constant weapon table into the global arrays and into each WeaponTable passed in, and
 * draws random crate weapons. A weapon's id is its row position, so reordering rows would change
 * what every stored id means.
 */
#include "game/weapons.h"

#include "game/draw_choice.h"
#include "game/sprite_ids.h"
#include "game/uber_cont.h"
#include "runtime/real.h"
#include "runtime/world.h"

namespace {

struct WeaponRow {
    const char* name;
    int sprite;
};

// Entry 0 is no weapon, with a sprite of its own (a dead player throws it like any gun).
constexpr WeaponRow kWeapons[weapon_ids] = {
    {"", spr_gun_none},
    {"pistol", spr_gun_pistol},
    {"machine gun", spr_gun_machinegun},
    {"shotgun", spr_gun_shotgun},
    {"revolver", spr_gun_revolver},
    {"katana", spr_gun_katana},
    {"bazooka", spr_gun_bazooka},
    {"mines", spr_gun_mines},
    {"flamethrower", spr_gun_flamethrower},
    {"disc gun", spr_gun_disc},
    {"grenade launcher", spr_gun_nadelauncher},
    {"dual pistols", spr_gun_pistol},
    {"chainsaw", spr_gun_chainsaw},
    {"minigun", spr_gun_minigun},
    {"laser rifle", spr_gun_laser},
    {"napalm launcher", spr_gun_napalm},
};

// The weapons a crate can hand out: never the pistol.
constexpr double kCrateWeapons[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// A weapon is eligible when it is unlocked and not excluded. With the starting record that leaves
// 2, 3, 6 and 11, and excluding 2 leaves 3, 6 and 11. Without a controller none is eligible.
double gen_weapon(std::span<const double> exclude) {
    const UberCont* uc = rt::first<UberCont>();
    auto eligible = [&](double w) {
        return uc && uc->gotwep.get(w) > 0.5 && !draw_choice_excluded(w, exclude);
    };
    return draw_choice(kCrateWeapons, eligible, 2);
}

}  // namespace

double WeaponTable::gun_sprite(double wep) const {
    // Written as a negated range test so that NaN also falls back to entry 0; a fraction such as
    // 5.9 is cut to 5.
    if (!(wep >= 0 && wep < weapon_ids)) return wepspr[0];
    return wepspr[static_cast<std::size_t>(wep)];
}

void scrInitWeapons() {
    g_weapon_count = 15;
    for (int i = 0; i < weapon_ids; ++i) {
        g_weapon_name[i] = kWeapons[i].name;
        g_weapon_sprite[i] = kWeapons[i].sprite;
    }
}

void scrWeps(WeaponTable& self) {
    self.maxweps = 15;
    for (int i = 0; i < weapon_ids; ++i) {
        self.wepnam[i] = kWeapons[i].name;
        self.wepspr[i] = kWeapons[i].sprite;
    }
}

double scrGenWeapon(std::initializer_list<double> exclude) {
    return gen_weapon({exclude.begin(), exclude.size()});
}

double scrGenWeapon(const std::vector<double>& exclude) {
    return gen_weapon(exclude);
}

// Returns the first threshold above the total, from 10, 30, 60, 100, 150, 210, 280 and 360. A
// total of exactly 30 gives 60, and from 360 on the result stays 360.
double scrNextWep(double total) {
    double sum = 0;
    for (int i = 1; i <= 8; ++i) {
        sum += 10 * i;
        if (rt::lt(total, sum)) return sum;
    }
    return sum;
}
