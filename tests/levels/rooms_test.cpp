// The shipped level rooms: they load, hold what a run needs, and offer the places the crate
// and ambush placements look for.
#include "levels/crates.h"
#include "levels/director.h"
#include "levels/enemies.h"
#include "levels/placement.h"
#include "levels_fixture.h"

namespace levelstest {
namespace {

class RoomsTest : public LevelWorld, public ::testing::WithParamInterface<int> {};

TEST_P(RoomsTest, RunsAndPlacesCrates) {
    enter(GetParam());
    EXPECT_EQ(rt::room_width(), 260);
    EXPECT_EQ(rt::room_height(), 180);
    EXPECT_EQ(count<Player>(), 1);
    EXPECT_EQ(count<BackCont>(), 1);
    EXPECT_EQ(count<Spawner>(), 1);
    ASSERT_EQ(count<Crate>(), 1);
    step(400);
    EXPECT_GT(count(obj_enemy) + count<ZombieRow>(), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, RoomsTest, ::testing::Values(rm_level0, rm_level1, rm_level2));

}  // namespace
}  // namespace levelstest
