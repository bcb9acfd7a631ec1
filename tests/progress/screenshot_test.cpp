// Pictures of the challenge select screen, the challenge rooms and the tutorial as a player sees
// them, drawn headless and written as PNGs (kept in $FIREPIT_SCREENSHOTS when that names a
// folder); each is checked to be a full, varied picture.
#include <cstdlib>
#include <filesystem>
#include <set>

#include "challenges_fixture.h"
#include "runtime/draw.h"

namespace progresstest {
namespace {

class Screenshot : public ChallengeWorld, public ::testing::WithParamInterface<const char*> {};

TEST_P(Screenshot, ShowsTheRoom) {
    const std::string room = GetParam();
    rt::renderer_set_rasterize(true);
    enter(shipped_room_named(room), [](UberCont& u) {
        u.challengemax = 3;
        u.tutorial = 0;
    });
    step(room == "romChallengeSelect" ? 20 : 150);
    if (room == "romChallengeSelect") {
        press(rt::vk_right);
        press(rt::vk_right);  // challenge 3, with 4 locked beside it
    }
    const std::string name = room + ".png";
    const std::string path = folder + "/" + name;
    ASSERT_TRUE(rt::framebuffer_save_png(path));
    if (const char* keep = std::getenv("FIREPIT_SCREENSHOTS")) {
        std::filesystem::copy_file(path, std::filesystem::path(keep) / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    const std::uint32_t* px = rt::framebuffer_pixels();
    std::set<std::uint32_t> colours;
    for (int i = 0; i < rt::framebuffer_width() * rt::framebuffer_height(); ++i) {
        EXPECT_EQ(px[i] >> 24, 0xFFu);
        colours.insert(px[i]);
    }
    EXPECT_GT(colours.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(Rooms, Screenshot,
                         ::testing::Values("romChallengeSelect", "Challenge03", "Challenge06",
                                           "romTutorial"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace progresstest
