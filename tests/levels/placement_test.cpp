// Random placements end: when no spot meets the crate's or the ambush's tests they fall back to
// a fixed scan of the room, and every machine (same seed, same world) ends at the same spot
// after the same draws.
#include "levels/placement.h"

#include "game/effects.h"
#include "levels/crates.h"
#include "levels/enemies.h"
#include "levels/tut_spawner.h"
#include "levels_fixture.h"

namespace levelstest {
namespace {

// A closet 80 x 60 with walls all round: nowhere inside lies more than 50 pixels from the
// player standing on its floor.
rt::Room closet() {
    const char* text =
        "room 30 closet\n"
        "size 80 60\n"
        "view 0 x=0 y=0 w=80 h=60 visible=1\n"
        "legend # YardWall\n"
        "grid 10\n"
        "|########|\n"
        "|#......#|\n"
        "|#......#|\n"
        "|#......#|\n"
        "|#......#|\n"
        "|########|\n"
        "instance Player 40 42\n";
    rt::Room r;
    std::string error;
    EXPECT_TRUE(rt::room_parse(text, "closet", r, error)) << error;
    return r;
}

struct Spot {
    double x, y;
    std::uint64_t draws;
    bool operator==(const Spot&) const = default;
};

class PlacementTest : public LevelWorld {
  protected:
    // Where a new crate (or, in ambush mode, a new Zombie) ends in the closet, and the draws
    // its placement took.
    Spot place_in_closet(int obj, double mode) {
        rt::random_set_seed(77);
        enter(closet(), [mode](UberCont& u) { u.difficulty = mode; });
        const std::uint64_t before = rt::random_draw_count();
        rt::Instance* i = rt::instance_get(rt::instance_create(0, 0, obj));
        EXPECT_NE(i, nullptr);
        if (!i) return {};
        EXPECT_TRUE(i->place_free(i->x, i->y)) << "not in a wall";
        const Spot s{i->x, i->y, rt::random_draw_count() - before};
        dp_reset();
        rt::world_reset();
        return s;
    }
};

TEST_F(PlacementTest, CrateWithNowhereFarEnoughEndsAlike) {
    const Spot a = place_in_closet(obj_Crate, 2);
    const Spot b = place_in_closet(obj_Crate, 2);
    EXPECT_EQ(a, b);
    // The first free spot of the scan, row by row from the top left of the crate's range.
    EXPECT_EQ(a.x, 22);
    EXPECT_EQ(a.y, 16);
    // Every try draws twice; then the five smoke puffs.
    EXPECT_EQ(a.draws, 2u * place_tries + 5u * 3u);
}

TEST_F(PlacementTest, AmbushWithNowhereFarEnoughEndsAlike) {
    const Spot a = place_in_closet(obj_Zombie, 4);
    const Spot b = place_in_closet(obj_Zombie, 4);
    EXPECT_EQ(a, b);
    // Its facing, the tries, the smoke.
    EXPECT_EQ(a.draws, 1u + 2u * place_tries + 5u * 3u);
}

// The second tutorial crate looks for a spot high up by a side wall, well above the player:
// with the player standing high itself there is none. It still ends, on a spot that meets the
// crate's own tests, alike on every machine.
TEST_F(PlacementTest, SecondTutorialCrateWithThePlayerHighUp) {
    Spot spots[2];
    for (Spot& s : spots) {
        rt::random_set_seed(5);
        enter(rm_tutorial);
        rt::create<TutSpawner>(0, 0);
        Player& p = *rt::first<Player>();
        p.x = 30;
        p.y = 82;  // on the left high ledge
        rt::field_set<BackCont>(&BackCont::crates, 1);
        const std::uint64_t before = rt::random_draw_count();
        Crate* c = rt::create<Crate>(0, 0);
        EXPECT_TRUE(c->place_free(c->x, c->y));
        EXPECT_FALSE(c->place_meeting(c->x, c->y, obj_CrateBlocker));
        EXPECT_GT(c->distance_to_object(obj_Player), 50);
        s = {c->x, c->y, rt::random_draw_count() - before};
        dp_reset();
        rt::world_reset();
    }
    EXPECT_EQ(spots[0], spots[1]);
}

struct BoundCase {
    const char* name;
    bool fits_somewhere;   // a spot at x >= 200 fits
    bool loose_somewhere;  // a spot at y >= 100 at least fits loosely
    bool draws_fit;        // the random tries can hit a fitting spot
    Placed result;
};

void PrintTo(const BoundCase& c, std::ostream* os) {
    *os << c.name;
}

class BoundTest : public LevelWorld, public ::testing::WithParamInterface<BoundCase> {};

// The tries, the scan for a fitting spot, the scan for a loose one, and staying put.
TEST_P(BoundTest, FallsBackInOrder) {
    const BoundCase& c = GetParam();
    enter(rm_level0);
    Smoke* self = rt::create<Smoke>(0, 0);
    int tries = 0;
    const auto draw = [&] {
        ++tries;
        self->x = rt::random(c.draws_fit ? 260 : 100);
        self->y = rt::random(50);
    };
    const auto fits = [&] { return c.fits_somewhere && self->x >= 200; };
    const auto loose = [&] { return c.loose_somewhere && self->y >= 100; };
    const Placed got = place_bounded(*self, draw, fits, loose, {10, 20, 250, 170});
    EXPECT_EQ(got, c.result);
    switch (c.result) {
        case Placed::drawn:
            EXPECT_LT(tries, place_tries);
            EXPECT_GE(self->x, 200);
            break;
        case Placed::scanned:
            EXPECT_EQ(tries, place_tries);
            EXPECT_EQ(self->x, 202);
            EXPECT_EQ(self->y, 20);
            break;
        case Placed::loose:
            EXPECT_EQ(self->x, 10);
            EXPECT_EQ(self->y, 100);
            break;
        case Placed::stuck:
            EXPECT_EQ(tries, place_tries);
            EXPECT_LT(self->x, 100) << "its last random spot";
            EXPECT_LT(self->y, 50);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BoundTest,
                         ::testing::Values(BoundCase{"drawn", true, true, true, Placed::drawn},
                                           BoundCase{"scanned", true, true, false, Placed::scanned},
                                           BoundCase{"loose", false, true, false, Placed::loose},
                                           BoundCase{"stuck", false, false, false, Placed::stuck}));

}  // namespace
}  // namespace levelstest
