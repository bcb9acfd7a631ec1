// A level run is the same on every machine: two runs from the same seed and the same inputs
// (the scripted bot, through deaths, game overs and restarts) agree on the whole simulated
// state after every step, whether the frames are drawn or not, and whatever the backdrops do
// with their layers, which are drawing state only.
#include "bot.h"
#include "hud/text.h"
#include "levels_fixture.h"

namespace levelstest {
namespace {

enum class Variant { plain, drawn, other_backdrop };

class DeterminismTest : public LevelWorld, public ::testing::WithParamInterface<int> {
  protected:
    // One run of `steps` steps from a clean world; the state hash after each step. The
    // background layers' offsets after the last step are kept in `layers`.
    std::vector<std::uint64_t> run(Variant v, int steps) {
        dp_reset();
        rt::world_reset();
        rt::clock_reset();
        rt::devices_reset();
        rt::draw_reset_state();
        draw_stack_reset();
        dp_setup();
        // A lobby without a socket: slot 0 is this machine's, as in local play, so the
        // backdrops have a player to follow.
        EXPECT_TRUE(dp_host(-1));
        g_dp_input_async0 = dp_state_create();
        g_dp_input_async1 = dp_state_create();
        release_all();
        // A profile of its own: a best saved by one run must not change the next.
        const std::string home = folder + "/run" + std::to_string(++runs_);
        std::filesystem::create_directories(home);
        rt::save_folder_set(home);
        rt::renderer_set_rasterize(v == Variant::drawn || v == Variant::other_backdrop);
        rt::random_set_seed(90210);
        const std::uint64_t draw_base = rt::random_draw_count();
        enter(GetParam(), [](UberCont& u) { u.difficulty = 3; });
        const int id_base = rt::first<UberCont>()->id();

        Bot bot;
        std::vector<std::uint64_t> hashes;
        game_overs = 0;
        bool box = false;
        for (int i = 0; i < steps; ++i) {
            if (v == Variant::other_backdrop) {
                // Another machine's backdrop: its layers stand elsewhere.
                for (int k = 0; k < rt::background_count; ++k) {
                    rt::background_x[k] = 37.0 * k + (i % 11);
                    rt::background_y[k] = -13.0 * k - (i % 5);
                }
            }
            release_all();
            for (int b : bot.buttons(i)) hold({b});
            step();
            hashes.push_back(state_hash(id_base, draw_base));
            if (i == 20) {
                layers_x = rt::background_x;
                layers_y = rt::background_y;
            }
            if (!box && rt::instance_exists(obj_GameOver)) ++game_overs;
            box = rt::instance_exists(obj_GameOver);
        }
        return hashes;
    }

    std::array<double, rt::background_count> layers_x{}, layers_y{};
    int game_overs = 0;

  private:
    int runs_ = 0;
};

TEST_P(DeterminismTest, SameSeedSameRun) {
    constexpr int steps = 3000;
    const std::vector<std::uint64_t> first = run(Variant::plain, steps);
    // The run went through deaths, game overs and restarts, not just a quiet room.
    EXPECT_GE(game_overs, 2);

    const auto agree = [&first](const std::vector<std::uint64_t>& other, const char* what) {
        ASSERT_EQ(other.size(), first.size());
        for (size_t i = 0; i < first.size(); ++i) {
            ASSERT_EQ(other[i], first[i]) << what << ": the runs part at step " << i;
        }
    };
    agree(run(Variant::plain, steps), "again");
    agree(run(Variant::drawn, steps), "drawn");
    const auto drawn_x = layers_x, drawn_y = layers_y;
    agree(run(Variant::other_backdrop, steps), "other backdrop");
    // The backdrop did move its layers on its own (the yard's clouds drift, the temple's moon
    // rises), and the other run's layers stood elsewhere.
    if (GetParam() == rm_level0) {
        EXPECT_EQ(drawn_x[0], 0.5 * 21);
    }
    if (GetParam() == rm_level2) {
        EXPECT_LT(drawn_y[4], 62);
    }
    EXPECT_NE(layers_x, drawn_x);
}

INSTANTIATE_TEST_SUITE_P(Levels, DeterminismTest,
                         ::testing::Values(rm_level0, rm_level1, rm_level2));

}  // namespace
}  // namespace levelstest
