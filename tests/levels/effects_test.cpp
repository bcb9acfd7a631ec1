// The scenery that moves: smoke, burning corpses, the katana's cut, and the wall block that
// lights up at 50 crates.
#include "game/effects.h"

#include "game/discs.h"
#include "game/sprite_ids.h"
#include "levels/effects.h"
#include "levels_fixture.h"
#include "runtime/sprite.h"

namespace levelstest {
namespace {

// A puff made at rest shrinks by 0.11 a step and is gone in its tenth Step.
TEST_F(LevelWorld, SmokeAtRestLastsNineSteps) {
    enter(rm_level0);
    const int id = rt::create<Smoke>(60, 60)->id();
    step(9);
    EXPECT_NE(rt::instance_get(id), nullptr);
    step();
    EXPECT_EQ(rt::instance_get(id), nullptr);
}

// A corpse touched by fire smokes as it falls; one not burning leaves no smoke.
TEST_F(LevelWorld, BurningCorpseSmokes) {
    enter(rm_level0);
    rt::instance_destroy(obj_Spawner);
    for (double burning : {0.0, 1.0}) {
        ZCorpse* c = rt::create<ZCorpse>(60, 20);
        c->sprite_index = spr_zombie_walk;
        c->smoke = burning;
        const int id = c->id();
        int made = 0, seen = count<Smoke>();
        while (rt::instance_get(id)) {
            step();
            const int now = count<Smoke>();
            if (now > seen) made += now - seen;
            seen = now;
        }
        if (burning > 0) {
            EXPECT_GT(made, 0);
        } else {
            EXPECT_EQ(made, 0);
        }
    }
}

// The opaque pixels of a sprite's first frame.
int opaque(const rt::Sprite& s, bool& key_left) {
    int n = 0;
    for (rt::Pixel p : s.frames[0]) {
        if ((p >> 24) == 0) continue;
        ++n;
        if ((p & 0xFFFFFFu) == 0x00FFFFu) key_left = true;  // R 255, G 255, B 0
    }
    return n;
}

// A corpse cut by a stripe becomes two halves, one at the stripe and one where the corpse was,
// moving apart along its angle; each shows its side of the cut, the key colour cleared; each
// half's picture goes with it.
TEST_F(LevelWorld, CutCorpseFallsInTwoHalves) {
    enter(rm_level0);
    ZCorpse* corpse = rt::create<ZCorpse>(100, 60);
    corpse->sprite_index = spr_zombie_walk;
    corpse->image_angle = 0;
    SlashStripe* stripe = rt::create<SlashStripe>(104, 58);
    stripe->image_angle = 0;  // a level cut through the middle
    scrHalf(*corpse, *stripe);

    EXPECT_EQ(count(obj_ZCorpse), 0);
    const auto halves = all<ZCorpseHalf>();
    ASSERT_EQ(halves.size(), 2u);
    EXPECT_EQ(halves[0]->x, 104);
    EXPECT_EQ(halves[0]->y, 58);
    EXPECT_EQ(halves[1]->x, 100);
    EXPECT_EQ(halves[1]->y, 60);
    // Up by 2, and apart by 1 along the corpse's angle.
    EXPECT_NEAR(halves[0]->hspeed, 1, 1e-9);
    EXPECT_NEAR(halves[1]->hspeed, -1, 1e-9);
    EXPECT_NEAR(halves[0]->vspeed, -2, 1e-9);
    EXPECT_NEAR(halves[1]->vspeed, -2, 1e-9);

    const rt::Sprite* whole = rt::sprite_get(spr_zombie_walk);
    bool key_left = false;
    const int whole_pixels = opaque(*whole, key_left);
    int cut_pixels = 0;
    std::vector<int> pictures;
    for (const ZCorpseHalf* h : halves) {
        const rt::Sprite* s = rt::sprite_get(h->sprite_index);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->runtime_made);
        EXPECT_EQ(s->width, 40);
        EXPECT_EQ(s->xorigin, 20);
        EXPECT_EQ(s->yorigin, 20);
        const int n = opaque(*s, key_left);
        EXPECT_GT(n, 0) << "each half shows part of the corpse";
        EXPECT_LT(n, whole_pixels);
        cut_pixels += n;
        pictures.push_back(h->sprite_index);
    }
    EXPECT_FALSE(key_left) << "the key colour is cleared";
    EXPECT_NEAR(cut_pixels, whole_pixels, whole_pixels / 10.0) << "between them, the corpse";

    for (int k = 0; k < 200 && count<ZCorpseHalf>() > 0; ++k) step();
    EXPECT_EQ(count<ZCorpseHalf>(), 0);
    for (int p : pictures) EXPECT_EQ(rt::sprite_get(p), nullptr);
}

// The temple's marked stones light up once the run has 50 crates, and stay lit.
TEST_F(LevelWorld, WallBlockLightsUpAtFiftyCrates) {
    enter(rm_level2);
    ASSERT_GT(count<WallB>(), 0);
    for (double crates : {49.0, 50.0, 0.0}) {
        rt::field_set<BackCont>(&BackCont::crates, crates);
        step();
        for (const WallB* w : all<WallB>()) EXPECT_EQ(w->image_index, crates == 49 ? 0 : 1);
    }
}

// The flames flicker up to 3 (the new flames 2) pixels below where they stand.
TEST_F(LevelWorld, FlamesFlicker) {
    enter(rm_level1);
    rt::create<Flames>(60, 150);
    step(20);
    for (const NewFlames* f : all<NewFlames>()) {
        EXPECT_GE(f->y, f->ystart);
        EXPECT_LT(f->y, f->ystart + 2);
    }
    ASSERT_GT(count<NewFlames>(), 0);
    for (const Flames* f : all<Flames>()) {
        EXPECT_GE(f->y, f->ystart);
        EXPECT_LT(f->y, f->ystart + 3);
    }
    ASSERT_EQ(count<Flames>(), 1);
}

}  // namespace
}  // namespace levelstest
