#include "game/fire.h"

#include "game/backcont.h"
#include "game/discs.h"
#include "game/explosives.h"
#include "game/laser.h"
#include "game/projectiles.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "runtime/random.h"

namespace {

struct WeaponRule {
    bool press;       // fires on the press; otherwise while held
    double cooldown;  // steps; 0 for none
};

// By weapon id; entry 0 fires nothing.
constexpr WeaponRule kRules[weapon_ids] = {
    {false, 0},   // 0 no weapon
    {true, 0},    // 1 pistol
    {false, 3},   // 2 machine gun
    {true, 25},   // 3 shotgun
    {true, 0},    // 4 revolver
    {true, 20},   // 5 katana
    {false, 80},  // 6 bazooka
    {false, 60},  // 7 mines
    {false, 0},   // 8 flamethrower
    {true, 20},   // 9 disc gun
    {false, 70},  // 10 grenade launcher
    {true, 0},    // 11 dual pistols
    {false, 5},   // 12 chainsaw
    {false, 1},   // 13 minigun
    {true, 70},   // 14 laser rifle
    {false, 80},  // 15 napalm launcher
};

// A weapon id 1..15, or 0 for anything else.
int weapon_row(double wep) {
    if (!(wep >= 1 && wep <= 15) || wep != rt::floor(wep)) return 0;
    return static_cast<int>(wep);
}

// `direction += random_range(a, b)`: the draw, then the turn.
void spread(rt::Instance* b, double a, double c) {
    const double d = rt::random_range(a, c);
    if (b) b->direction += d;
}

}  // namespace

bool scrFireCD(Player& self, double steps) {
    if (!(self.can_shoot > 0.5)) return false;
    self.can_shoot = 0;
    self.alarm[0] = steps;
    return true;
}

void scrFireKB(Player& self, double px) {
    const double nx = self.x - self.right * px;
    if (self.place_free(nx, self.y)) self.x = nx;
}

void scrFire(Player& self, double held) {
    const double r = self.right;
    double shake = 0;
    const int w = weapon_row(self.wep);
    if (w == 0) return;
    const WeaponRule& rule = kRules[w];
    if (rule.press == rt::truthy(held)) return;
    if (rule.cooldown > 0 && !scrFireCD(self, rule.cooldown)) return;

    const double x = self.x, y = self.y;
    switch (w) {
        case 1:  // pistol
            scrCreateBullet<Bullet>(self, x + 5 * r, y, 5);
            shake = 1.5;
            break;
        case 2: {  // machine gun
            Bullet* b = scrCreateBullet<Bullet>(self, x + 5 * r, y, 5);
            spread(b, -5, 5);
            scrFireKB(self, 1);
            shake = 1.2;
            break;
        }
        case 3:  // shotgun: six pellets, each its speed drawn before it and its spread after
            scrSound(snd_shotgun);
            for (int i = 0; i < 6; ++i) {
                const double spd = rt::random_range(4, 9);
                ShotBullet* b = scrCreateBullet<ShotBullet>(self, x + 5 * r, y + 1, spd);
                spread(b, -15, 15);
            }
            scrFireKB(self, 2);
            shake = 3;
            break;
        case 4:  // revolver
            scrCreateBullet<BigBullet>(self, x + 5 * r, y - 1, 10);
            shake = 4;
            break;
        case 5: {  // katana
            self.gunimg = 9;
            if (Slash* s = scrCreateBullet<Slash>(self, x, y, 10)) s->image_xscale = r;
            shake = 2;
            break;
        }
        case 6:  // bazooka
            if (Rocket* b = scrCreateBullet<Rocket>(self, x, y, 1)) b->image_xscale = r;
            shake = 2;
            break;
        case 7:  // mines
            scrCreateBullet<Mine>(self, x, y);
            break;
        case 8:  // flamethrower
            scrCreateBullet<Flame>(self, x + 5 * r, y, 4);
            break;
        case 9: {  // disc gun
            self.gunimg = 9;
            if (Disc* d = scrCreateBullet<Disc>(self, x + 10 * r, y, 4)) {
                d->image_xscale = r;
                d->safe = rt::gt(self.safediscs, 0) ? 1 : 0;
            }
            shake = 2;
            break;
        }
        case 10:  // grenade launcher
        case 15:  // napalm launcher: the same grenade
            if (Nade* n = scrCreateBullet<Nade>(self, x, y, 3)) n->vspeed = -2;
            break;
        case 11:  // dual pistols: the second shot flies backwards from behind
            scrCreateBullet<Bullet>(self, x + 5 * r, y, 5);
            scrCreateBullet<Bullet>(self, x - 5 * r, y, -5);
            shake = 1.5;
            break;
        case 12:  // chainsaw
            if (Slash* s = scrCreateBullet<Slash>(self, x + 4 * r, y + 2, 4)) {
                s->image_xscale = r;
                s->damage = 2;
                s->delay = 3;
            }
            break;
        case 13: {  // minigun
            Bullet* b = scrCreateBullet<Bullet>(self, x + 5 * r, y, 5);
            spread(b, -20, 20);
            scrFireKB(self, 2);
            self.vspeed = 0;
            shake = 2;
            break;
        }
        case 14:  // laser rifle
            scrCreateBullet<Laser>(self, x, y);
            shake = 1.5;
            break;
        default:
            break;
    }
    if (rt::ne(shake, 0)) backcont_add_shake(shake);
}
