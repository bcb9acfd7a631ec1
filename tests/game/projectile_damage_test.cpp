// Which projectiles hurt which players in which mode, and what the direct-fire projectiles do
// to enemies.
#include "game/discs.h"
#include "game/effects.h"
#include "game/explosives.h"
#include "game/laser.h"
#include "game/projectiles.h"
#include "players_fixture.h"

namespace playertest {
namespace {

enum Mode { none, marker_only, coop, versus };
const char* mode_name(Mode m) {
    static const char* names[] = {"no marker", "ModeMarker", "CoopMode", "VersusMode"};
    return names[m];
}

class DamageRules : public PlayerWorld {
  protected:
    // A projectile of `obj` laid on the target: the master's own or another player's. Returns
    // the health the target has lost after one step (99 when it is dead).
    double hit(int obj, Mode mode, bool on_master, double fromrocket = 1) {
        SetUp();
        enter();
        if (mode == marker_only) make_marker(obj_ModeMarker);
        if (mode == coop) make_marker(obj_CoopMode);
        if (mode == versus) make_marker(obj_VersusMode);
        Player* shooter = player(60, floor_y, 0);
        Player* other = player(200, floor_y, 1);
        Player* target = on_master ? shooter : other;
        auto* pr = static_cast<Projectile*>(
            rt::instance_get(rt::instance_create(target->x, target->y, obj)));
        pr->master = shooter->id();
        if (obj == obj_Explo) static_cast<Explo*>(pr)->fromrocket = fromrocket;
        if (obj == obj_Mine) pr->image_speed = 0.2;  // armed
        // A resting pellet or grenade would end in its Step before touching anyone.
        if (obj == obj_ShotBullet || obj == obj_Nade) pr->hspeed = 1;
        // A charging laser follows its master; this one fires where it was laid.
        if (obj == obj_Laser) static_cast<Laser*>(pr)->charge = 0;
        const int tid = target->id();
        step();
        const double lost = rt::instance_exists(tid) ? 4 - target->my_health : 99;
        TearDown();
        return lost;
    }
};

TEST_F(DamageRules, ByModeMasterAndKind) {
    struct Case {
        int obj;
        const char* name;
        double lost;       // to another player where the kind's rule lets it hurt
        bool rule_versus;  // the versus rule (else co-op-safe)
    };
    const Case cases[] = {
        {obj_Bullet, "Bullet", 2, true},
        {obj_BigBullet, "BigBullet", 10, true},
        {obj_ShotBullet, "ShotBullet", 2, true},
        {obj_Flame, "Flame", 1, true},
        {obj_Slash, "Slash", 99, true},
        {obj_Rocket, "Rocket", 2, false},
        {obj_Nade, "Nade", 2, false},
        {obj_Mine, "Mine", 0, false},
        {obj_Explo, "Explo", 8, false},
        {obj_Laser, "Laser", 5, false},
    };
    for (const Case& c : cases) {
        for (Mode m : {none, marker_only, coop, versus}) {
            const bool hurts = c.rule_versus ? m == versus : m != coop;
            EXPECT_EQ(hit(c.obj, m, false), hurts ? c.lost : 0) << c.name << " " << mode_name(m);
            EXPECT_EQ(hit(c.obj, m, true), 0) << c.name << " on its master, " << mode_name(m);
        }
    }
}

TEST_F(DamageRules, DiscsHaveTheirOwnRule) {
    for (Mode m : {none, marker_only, coop, versus}) {
        EXPECT_EQ(hit(obj_Disc, m, false), m == coop ? 0 : 99) << mode_name(m);
        EXPECT_EQ(hit(obj_Disc, m, true), 99) << "its thrower, " << mode_name(m);
    }
}

TEST_F(DamageRules, OnlyAWeaponExplosionHurtsPlayers) {
    for (Mode m : {none, versus}) EXPECT_EQ(hit(obj_Explo, m, false, 0), 0) << mode_name(m);
}

TEST_F(DamageRules, AFlameOfNoOneBurnsEveryoneInVersusOnly) {
    for (Mode m : {none, coop, versus}) {
        SetUp();
        enter();
        if (m == coop) make_marker(obj_CoopMode);
        if (m == versus) make_marker(obj_VersusMode);
        Player* p = player(100, floor_y);
        rt::create<Flame>(100, floor_y);  // master -4, as a napalm grenade leaves it
        step();
        EXPECT_EQ(p->my_health, m == versus ? 3 : 4) << mode_name(m);
        TearDown();
    }
}

TEST_F(DamageRules, ASafeDiscHarmsNoOne) {
    enter();
    Player* p = player(100, floor_y);
    Disc* d = rt::create<Disc>(100, floor_y);
    d->master = p->id();
    d->safe = 1;
    step();
    EXPECT_TRUE(rt::instance_exists(p->id()));
}

class ProjectileHits : public PlayerWorld {
  protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        enter();
    }
};

TEST_F(ProjectileHits, BulletsOnEnemies) {
    TestZombie* z = zombie(100, floor_y, 20);
    Bullet* b = rt::create<Bullet>(100, floor_y);
    const int bid = b->id();
    step();
    EXPECT_EQ(z->my_health, 18);
    EXPECT_EQ(z->mycol, 255);
    EXPECT_EQ(z->alarm[1], 4);
    EXPECT_FALSE(rt::instance_exists(bid));
    step(4);
    EXPECT_EQ(z->mycol, 16777215);  // the flash ran out
    rt::create<BigBullet>(100, floor_y);
    step();
    EXPECT_EQ(z->my_health, 8);
}

TEST_F(ProjectileHits, APelletThatKillsFliesOn) {
    for (double health : {2.0, 3.0}) {
        TestZombie* z = zombie(100, floor_y, health);
        ShotBullet* s = rt::create<ShotBullet>(100, floor_y);
        s->hspeed = 1;
        const int sid = s->id();
        step();
        EXPECT_EQ(z->my_health, health - 2);
        EXPECT_EQ(rt::instance_exists(sid), health == 2) << health;
        z->instance_destroy();
        if (rt::instance_exists(sid)) s->instance_destroy();
    }
}

TEST_F(ProjectileHits, AFlameBurnsAPlayerEveryStepAndAnEnemyOncePerFlash) {
    make_marker(obj_VersusMode);
    Player* p = player(60, floor_y);
    p->my_health = 100;
    TestZombie* z = zombie(200, floor_y, 20);
    Flame* fp = rt::create<Flame>(60, floor_y);
    Flame* fz = rt::create<Flame>(200, floor_y);
    for (Flame* f : {fp, fz}) {
        f->gravity = 0;
        f->friction = 0;
        f->vspeed = 0;
        f->image_speed = 0;  // burns as long as the test looks
    }
    step(6);
    EXPECT_EQ(p->my_health, 94);
    EXPECT_EQ(z->my_health, 18);               // steps 1 and 4
    EXPECT_NEAR(fp->image_xscale, 2.0, 1e-9);  // grew by 0.2 a step and stopped at 2
}

TEST_F(ProjectileHits, FlameLifeAndWalls) {
    Flame* f = rt::create<Flame>(100, floor_y - 2);
    const double frames = rt::sprite_get_number(f->sprite_index);
    const int life = static_cast<int>(rt::ceil(frames / f->image_speed));
    const int id = f->id();
    int lived = 0;
    while (rt::instance_exists(id) && lived < 100) {
        step();
        ++lived;
        if (rt::instance_exists(id)) {
            EXPECT_GE(f->bbox_bottom(), 0);
        }
    }
    EXPECT_NEAR(lived, life, 1);
    EXPECT_GE(count<Smoke>(), 1);  // it leaves smoke
}

}  // namespace
}  // namespace playertest
