#include "game/weapons.h"

#include "game/sprite_ids.h"
#include "game/uber_cont.h"
#include "runtime/random.h"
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

bool excluded(double w, const double* ex, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (rt::eq(w, ex[i])) return true;
    }
    return false;
}

double gen_weapon(const double* ex, std::size_t n_ex) {
    const UberCont* uc = rt::first<UberCont>();
    auto eligible = [&](int w) { return uc && uc->gotwep.get(w) > 0.5 && !excluded(w, ex, n_ex); };
    double n = 0;
    for (int w = 2; w <= 15; ++w) {
        if (eligible(w)) n += 1;
    }
    double k = n - rt::floor(rt::random(n));
    for (int w = 2; w <= 15; ++w) {
        if (!eligible(w)) continue;
        k -= 1;
        if (rt::le(k, 0)) return w;
    }
    return 2;
}

}  // namespace

double WeaponTable::gun_sprite(double wep) const {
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
    return gen_weapon(exclude.begin(), exclude.size());
}

double scrGenWeapon(const std::vector<double>& exclude) {
    return gen_weapon(exclude.data(), exclude.size());
}

double scrNextWep(double total) {
    double sum = 0;
    for (int i = 1; i <= 8; ++i) {
        sum += 10 * i;
        if (rt::lt(total, sum)) return sum;
    }
    return sum;
}
