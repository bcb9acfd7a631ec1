// Pictures of the level rooms as a player sees them, drawn headless with the player's slot
// active and shown, as in real play: the view, the backdrops,
// the walls, the fire pit, the player, a crate and the first enemies. Each is written as a
// PNG (kept in $FIREPIT_SCREENSHOTS when that names a folder) and checked to be a full,
// varied picture.
#include <filesystem>
#include <set>

#include "runtime/draw.h"
#include "levels_fixture.h"
#include "lockstep/player.h"
#include "screenshot_keep.h"

namespace levelstest {
namespace {

class ScreenshotTest : public LevelWorld, public ::testing::WithParamInterface<int> {};

TEST_P(ScreenshotTest, ShowsTheRoom) {
    rt::renderer_set_rasterize(true);
    // As in real play: the player's slot is taken and shown here, so the backdrops follow it.
    g_dp_player_list.assign(1, dp_player_create());
    g_dp_player_list[0]->viewed = true;
    enter(GetParam());
    step(150);
    std::string name = "level" + std::to_string(GetParam() - rm_level0) + ".png";
    if (GetParam() == rm_boss) name = "boss.png";
    if (GetParam() == rm_tutorial) name = "tutorial.png";
    ASSERT_TRUE(save_screenshot(folder, name));
    EXPECT_GT(std::filesystem::file_size(folder + "/" + name), 1000u);
    // Opaque everywhere, and far from one colour: backdrops, walls, figures.
    const std::uint32_t* px = rt::framebuffer_pixels();
    std::set<std::uint32_t> colours;
    for (int i = 0; i < rt::framebuffer_width() * rt::framebuffer_height(); ++i) {
        EXPECT_EQ(px[i] >> 24, 0xFFu);
        colours.insert(px[i]);
    }
    EXPECT_GT(colours.size(), 40u);
}

INSTANTIATE_TEST_SUITE_P(Levels, ScreenshotTest,
                         ::testing::Values(rm_level0, rm_level1, rm_level2, rm_boss, rm_tutorial));

}  // namespace
}  // namespace levelstest
