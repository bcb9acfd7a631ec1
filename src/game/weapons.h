// Weapons by id: their names and gun sprites, the random choice of the weapon a crate hands
// out, and the crate totals at which further weapons unlock.
//
// Ids: 0 no weapon, 1 pistol, 2 machine gun, 3 shotgun, 4 revolver, 5 katana, 6 bazooka,
// 7 mines, 8 flamethrower, 9 disc gun, 10 grenade launcher, 11 dual pistols, 12 chainsaw,
// 13 minigun, 14 laser rifle, 15 napalm launcher.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

constexpr int weapon_ids = 16;  // ids 0 .. 15

// The global table, built once at start-up (`scrInitWeapons`) and never changed.
inline double g_weapon_count = 0;
inline std::array<std::string, weapon_ids> g_weapon_name;
inline std::array<double, weapon_ids> g_weapon_sprite{};

// An instance's own copy of the table (each `Player` and the statistics screen keep one).
struct WeaponTable {
    double maxweps = 0;
    std::array<std::string, weapon_ids> wepnam;
    std::array<double, weapon_ids> wepspr{};

    // The gun sprite of a weapon id; an id outside 0..15 shows no weapon.
    double gun_sprite(double wep) const;
};

void scrInitWeapons();
// Fills the caller's copy.
void scrWeps(WeaponTable& self);

// A weapon for a crate to hand out: a uniform choice, by exactly one draw of the shared
// generator, among the unlocked weapons 2..15 that are none of the exclusions (the pistol
// never comes out). The draw r in [0, n) gives the (n - floor(r))-th eligible id counted
// upward; with nothing eligible the machine gun (2).
double scrGenWeapon(std::initializer_list<double> exclude = {});
double scrGenWeapon(const std::vector<double>& exclude);

// The lifetime crate total at which the next weapon unlocks: the first of 10, 30, 60, 100,
// 150, 210, 280, 360 above total, and 360 from there on.
double scrNextWep(double total);
