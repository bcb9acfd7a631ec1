// The laser's charge and beam, and the discs, slashes and slice marks.
#include "game/discs.h"
#include "game/effects.h"
#include "game/explosives.h"
#include "game/fire.h"
#include "game/laser.h"
#include "game/sprite_ids.h"
#include "players_fixture.h"

namespace playertest {
namespace {

class Blades : public PlayerWorld {
  protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        enter();
    }
    static double shake() { return rt::first<BackCont>()->shake; }
};

TEST_F(Blades, LaserTimeline) {
    rt::create<BackCont>(0, 0);
    Player* p = player(100, floor_y, 0, 14);
    scrFire(*p, 0);
    Laser* l = rt::first<Laser>();
    ASSERT_NE(l, nullptr);
    const int id = l->id();
    for (int t = 1; t <= 40; ++t) {
        step();
        ASSERT_EQ(l->charge, 40 - t);
        ASSERT_EQ(l->x, 110);  // 10 in front of its master
        ASSERT_EQ(l->image_xscale, 1);
    }
    step();  // the 41st: the shot
    EXPECT_EQ(l->image_xscale, 100);
    EXPECT_NEAR(l->image_yscale, 0.9, 1e-9);
    int beam = 1;
    while (rt::instance_exists(id)) {
        step();
        if (rt::instance_exists(id)) {
            ++beam;
            // Held at 2 by the beam's step; the run record's Draw then takes its 0.5 off.
            EXPECT_GE(shake(), 1.5) << beam;
        }
    }
    EXPECT_EQ(shake(), 1.5);
    EXPECT_EQ(beam, 10);             // drawn and hitting for 10 steps; gone in the 51st
    EXPECT_EQ(count<ZCorpse>(), 0);  // its master still holds the rifle
}

TEST_F(Blades, TheChargeTurnsOneStepLate) {
    Player* p = player(100, floor_y, 0, 14);
    scrFire(*p, 0);
    Laser* l = rt::first<Laser>();
    step(2);
    ASSERT_EQ(l->x, 110);
    p->right = -1;
    step();
    EXPECT_EQ(l->x, 110);  // placed by the old facing, then turned
    EXPECT_EQ(l->image_xscale, -1);
    step();
    EXPECT_EQ(l->x, 90);
}

TEST_F(Blades, ABeamHurtsEveryoneButItsMasterUnlessCoOp) {
    for (bool coop : {false, true}) {
        SetUp();
        if (coop) make_marker(obj_CoopMode);
        Player* a = player(100, floor_y, 0, 14);
        Player* b = player(200, floor_y, 1);
        a->my_health = b->my_health = 1000;
        TestZombie* z = zombie(250, floor_y);
        scrFire(*a, 0);
        step(60);
        // 5 in every step while the thinning beam still covers a row of pixels: 8 steps.
        EXPECT_EQ(b->my_health, coop ? 1000 : 1000 - 5 * 8) << coop;
        EXPECT_EQ(a->my_health, 1000);
        EXPECT_EQ(z->my_health, 100 - 5 * 8);
        TearDown();
    }
}

TEST_F(Blades, AMasterThatChangedWeaponDropsTheRifle) {
    Player* p = player(100, floor_y, 0, 14);
    scrFire(*p, 0);
    step(10);
    p->wep = 2;  // a crate swapped it meanwhile
    step(45);
    EXPECT_EQ(count<Laser>(), 0);
    ASSERT_EQ(count<ZCorpse>(), 1);
    EXPECT_EQ(rt::first<ZCorpse>()->sprite_index, spr_gun_laser);
}

TEST_F(Blades, AChargeWhoseMasterDiedFollowsTheDroppedRifle) {
    Player* p = player(100, floor_y, 0, 14);
    scrFire(*p, 0);
    step(5);
    p->instance_destroy();
    ASSERT_EQ(count<ZCorpseLaser>(), 1);
    ZCorpseLaser* rifle = rt::first<ZCorpseLaser>();
    Laser* l = rt::first<Laser>();
    step();
    // The charge took the rifle's place and angle in its Step; the rifle spun and fell after.
    EXPECT_NEAR(l->image_angle, rifle->image_angle - rifle->angleadd, 1e-9);
    EXPECT_NEAR(l->x, rifle->xprevious + rt::lengthdir_x(10 * l->image_xscale, l->image_angle),
                1e-6);
    EXPECT_NEAR(l->y, rifle->yprevious + rt::lengthdir_y(10 * l->image_xscale, l->image_angle),
                1e-6);
}

TEST_F(Blades, AChargeWithNoMasterAndNoRifleFiresWhereItIs) {
    Player* p = player(100, floor_y, 0, 14);
    scrFire(*p, 0);
    Laser* l = rt::first<Laser>();
    const int id = l->id();
    step(5);
    p->wep = 2;  // swapped away from the rifle, then killed: no rifle lies in the room
    p->instance_destroy();
    ASSERT_EQ(count<ZCorpseLaser>(), 0);
    const double x = l->x, y = l->y;
    step(35);
    EXPECT_EQ(l->charge, 0);
    EXPECT_EQ(l->x, x);
    EXPECT_EQ(l->y, y);
    EXPECT_EQ(l->image_angle, 0);
    step();
    EXPECT_EQ(l->image_xscale, 100);  // the shot, where the charge stayed
    while (rt::instance_exists(id)) step();
    // A master that is gone drops nothing: no rifle among the debris of the step it ended in.
    for (ZCorpse* c : all<ZCorpse>()) EXPECT_NE(c->sprite_index, spr_gun_laser);
}

TEST_F(Blades, ADiscBouncesOnceAndEndsAtTheSecondWall) {
    Player* p = player(40, 40, 0);  // up in the air, out of the way
    p->gravity = 0;
    Disc* d = rt::create<Disc>(200, floor_y);
    d->hspeed = 4;
    d->master = 12345;
    const int id = d->id();
    int steps = 0;
    double turned_at = 0;
    while (rt::instance_exists(id) && steps < 200) {
        step();
        ++steps;
        if (!turned_at && rt::instance_exists(id) && d->hspeed < 0) turned_at = steps;
    }
    EXPECT_GT(turned_at, 0);
    EXPECT_FALSE(rt::instance_exists(id));
    EXPECT_GT(steps, turned_at + 50);  // crossed the room back to the left wall
}

TEST_F(Blades, ADiscKeepsOffTheFloor) {
    Disc* d = rt::create<Disc>(100, floor_y + 4);  // resting right on the floor
    step();
    EXPECT_EQ(d->y, floor_y + 3);  // lifted one pixel off it
}

TEST_F(Blades, ADiscThatComesBackKillsItsThrower) {
    Player* p = player(280, floor_y, 0, 9);
    p->right = 1;
    scrFire(*p, 0);
    const int pid = p->id();
    for (int i = 0; i < 40 && rt::instance_exists(pid); ++i) step();
    EXPECT_FALSE(rt::instance_exists(pid));
    EXPECT_EQ(uc().death.get(7), 1);
    EXPECT_EQ(uc().lastdeath, 7);
    EXPECT_EQ(uc().deaths, 1);
    EXPECT_EQ(count<SlashStripe>(), 1);
    EXPECT_EQ(count<Disc>(), 1);  // it flies on
}

TEST_F(Blades, DiscsOnEnemies) {
    TestZombie* z1 = zombie(150, floor_y, 15);
    TestZombie* z2 = zombie(152, floor_y, 30);
    TestZombie* flashing = zombie(164, floor_y, 30);
    flashing->mycol = 255;
    flashing->alarm[1] = 100;
    Disc* d = rt::create<Disc>(146, floor_y);
    d->hspeed = 4;
    step();
    EXPECT_EQ(z1->my_health, 5);
    EXPECT_EQ(z2->my_health, 20);  // two in one step: each once
    step(3);
    EXPECT_EQ(z1->my_health, 5);         // kept flashing while it overlaps
    EXPECT_EQ(flashing->my_health, 30);  // already flashing: no damage, flashed again
    EXPECT_LE(flashing->alarm[1], 4);
}

TEST_F(Blades, ADiscKillOnAnEnemyLeavesAStripe) {
    zombie(150, floor_y, 10);
    Disc* d = rt::create<Disc>(146, floor_y);
    d->hspeed = 4;
    const std::uint64_t before = rt::random_draw_count();
    step();
    EXPECT_EQ(count<SlashStripe>(), 1);
    EXPECT_EQ(rt::random_draw_count() - before, 3u);  // the stripe's own, then tilt and side
}

TEST_F(Blades, AnExplosionBreaksADisc) {
    Disc* d = rt::create<Disc>(150, 100);
    const int sprite = d->sprite_index;
    rt::create<Explo>(150, 100);
    step();
    EXPECT_EQ(count<Disc>(), 0);
    ASSERT_EQ(count<ZCorpse>(), 1);
    EXPECT_EQ(rt::first<ZCorpse>()->sprite_index, sprite);
}

TEST_F(Blades, SlashTimelineAndItsHits) {
    struct Case {
        double damage, delay;
    };
    for (Case c : {Case{10, 5}, Case{2, 3}}) {
        TestZombie* z = zombie(150, floor_y);
        z->right = 1;
        // A swing that stays on the enemy (a resting one: the weapons give it a speed).
        auto slash = [&] {
            Slash* s = rt::create<Slash>(150, floor_y);
            s->damage = c.damage;
            s->delay = c.delay;
            s->image_xscale = -1;
            return s;
        };
        const int id = slash()->id();
        int life = 0;
        while (rt::instance_exists(id)) {
            step();
            ++life;
        }
        EXPECT_EQ(life, 4);  // from alpha 1.5, gone in its 4th step
        EXPECT_EQ(z->right, -1);
        EXPECT_EQ(z->my_health, 100 - c.damage);
        EXPECT_EQ(count<SlashStripe>(), 1);
        // While the enemy flashes another swing does nothing; once the flash ends it cuts.
        z->mycol = 255;
        z->alarm[1] = c.delay;
        slash();
        step(static_cast<int>(c.delay) - 1);
        EXPECT_EQ(z->my_health, 100 - c.damage);
        slash();
        step();
        EXPECT_EQ(z->my_health, 100 - 2 * c.damage) << c.damage;
        step(10);
        z->instance_destroy();
    }
}

TEST_F(Blades, ASlashSendsADiscBack) {
    Disc* d = rt::create<Disc>(150, 100);
    d->hspeed = 4;
    d->vspeed = 0.5;
    Slash* s = rt::create<Slash>(154, 100);
    s->image_xscale = -1;
    step();
    EXPECT_LT(d->hspeed, 0);
    EXPECT_NEAR(d->vspeed, 0.5, 1e-9);
}

TEST_F(Blades, AStripeGrowsOnWhatItCutAndFades) {
    zombie(150, floor_y);
    SlashStripe* s = rt::create<SlashStripe>(150, floor_y);
    const int id = s->id();
    int life = 0;
    while (rt::instance_exists(id)) {
        step();
        ++life;
        if (life == 2) {
            EXPECT_EQ(s->image_xscale, 2);
        }
    }
    EXPECT_EQ(life, 11);
}

}  // namespace
}  // namespace playertest
