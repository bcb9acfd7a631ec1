// The backdrops follow the players shown on this machine, and the temple's moon rises with the
// crates and never sinks back.
#include "levels/backdrops.h"

#include "levels_fixture.h"
#include "runtime/background.h"
#include "lockstep/player.h"

namespace levelstest {
namespace {

struct FollowCase {
    const char* name;
    std::vector<int> active;  // occupied slots
    std::vector<int> viewed;  // of those, the ones shown here
    std::optional<double> x, y;
};

void PrintTo(const FollowCase& c, std::ostream* os) {
    *os << c.name;
}

class FollowTest : public LevelWorld, public ::testing::WithParamInterface<FollowCase> {};

// Three players, in slots 0, 1 and 2, at (30, 40), (60, 100) and (150, 130).
TEST_P(FollowTest, MeanOfTheCountedPlayers) {
    const FollowCase& c = GetParam();
    enter(rm_level2);
    Player* first = rt::first<Player>();
    first->x = 30;
    first->y = 40;
    Player* second = rt::create<Player>(60, 100);
    second->dp_index = 1;
    Player* third = rt::create<Player>(150, 130);
    third->dp_index = 2;
    g_dp_player_list.assign(4, nullptr);
    for (int slot : c.active) g_dp_player_list[static_cast<size_t>(slot)] = dp_player_create();
    for (int slot : c.viewed) g_dp_player_list[static_cast<size_t>(slot)]->viewed = true;
    EXPECT_EQ(scrParallaxX(), c.x);
    EXPECT_EQ(scrParallaxY(), c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FollowTest,
    ::testing::Values(FollowCase{"no_slot", {}, {}, std::nullopt, std::nullopt},
                      FollowCase{"one_viewed_among_three", {0, 1, 2}, {1}, 60, 100},
                      FollowCase{"two_viewed", {0, 1, 2}, {0, 2}, 90, 85},
                      FollowCase{"none_viewed_all_active", {0, 1, 2}, {}, 80, 90},
                      FollowCase{"only_slot_two_active", {2}, {}, 150, 130}));

// Without a Player the layers the players move stay; the yard's clouds still drift.
TEST_F(LevelWorld, BackdropsWithoutPlayers) {
    enter(rm_level0);
    rt::instance_destroy(obj_Player);
    rt::background_x[1] = 7;
    rt::background_x[2] = 9;
    const double clouds = rt::background_x[0];
    step(4);
    EXPECT_EQ(rt::background_x[1], 7);
    EXPECT_EQ(rt::background_x[2], 9);
    EXPECT_EQ(rt::background_x[0], clouds + 2);
    EXPECT_EQ(rt::background_hspeed[0], 0);
}

struct MoonCase {
    double crates;
    double from;
    double to;  // after one step
};

class MoonTest : public LevelWorld, public ::testing::WithParamInterface<MoonCase> {};

TEST_P(MoonTest, RisesTowardsItsTarget) {
    enter(rm_level2);
    g_dp_player_list.assign(1, dp_player_create());  // slot 0 occupied: the player counts
    rt::field_set<BackCont>(&BackCont::crates, GetParam().crates);
    rt::background_y[4] = GetParam().from;
    step();
    EXPECT_NEAR(rt::background_y[4], GetParam().to, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoonTest,
                         ::testing::Values(MoonCase{0, 62, 61.8}, MoonCase{0, 50.1, 49.9},
                                           MoonCase{0, 49.9, 49.9}, MoonCase{10, 31, 30.8},
                                           MoonCase{10, 30, 30}, MoonCase{30, -9.9, -10.1},
                                           MoonCase{45, -10, -10}, MoonCase{0, 20, 20}));

// The temple's mountain layer starts in the room where its backdrop puts it for the player's
// start, so it does not jump on the first step of real play (with the player's slot active):
// the mountains stay low behind the temple, not hanging from the top of the screen.
TEST_F(LevelWorld, TheTempleMountainsStartWhereTheBackdropKeepsThem) {
    g_dp_player_list.assign(1, dp_player_create());
    g_dp_player_list[0]->viewed = true;
    enter(rm_level2);
    const double x = rt::background_x[2], y = rt::background_y[2];
    step();
    EXPECT_NEAR(rt::background_x[2], x, 0.01);
    EXPECT_NEAR(rt::background_y[2], y, 0.01);
    // The picture's first mountain row lies in the lower half of the view, whatever offset
    // (0 .. 8 pixels) the players' position gives the layer.
    const rt::Sprite* hills = rt::background_get(rt::background_index[2]);
    ASSERT_NE(hills, nullptr);
    int first = -1;
    for (int row = 0; row < hills->height && first < 0; ++row) {
        for (int col = 0; col < hills->width; ++col) {
            if (hills->frames[0][static_cast<size_t>(row) * hills->width + col] >> 24) {
                first = row;
                break;
            }
        }
    }
    EXPECT_GT(first + rt::background_y[2], rt::view_yview[0] + 80);
}

}  // namespace
}  // namespace levelstest
