// Pictures of the screens as a player sees them, drawn headless. Each is written as a PNG
// (kept in $FIREPIT_SCREENSHOTS when that names a folder) and checked to be a full picture.
#include <filesystem>
#include <set>
#include <string>

#include "levels/install.h"
#include "screens_fixture.h"
#include "screenshot_keep.h"

namespace screenstest {
namespace {

class ScreenPictures : public ScreenWorld {
  protected:
    // The game's own rooms, with their backgrounds, in place of the test rooms.
    void SetUp() override {
        ScreenWorld::SetUp();
        if (HasFatalFailure()) return;
        levels_install();
        rt::rooms_clear();
        std::string error;
        ASSERT_TRUE(rt::rooms_load_assets(error)) << error;
        rt::renderer_set_rasterize(true);
    }
    // Saves the last drawn picture; returns how many colours it has.
    size_t shoot(const std::string& name) {
        EXPECT_TRUE(save_screenshot(folder, name));
        const std::uint32_t* px = rt::framebuffer_pixels();
        std::set<std::uint32_t> colours;
        for (int i = 0; i < rt::framebuffer_width() * rt::framebuffer_height(); ++i) {
            colours.insert(px[i]);
        }
        return colours.size();
    }
};

TEST_F(ScreenPictures, TheNotice) {
    enter(rm_notice);
    step(10);
    EXPECT_GT(shoot("notice.png"), 10u);
}

TEST_F(ScreenPictures, TheDataResetStillThenShaking) {
    enter(rm_data);
    step(20);
    EXPECT_GT(shoot("data_reset_still.png"), 10u);
    step(100);
    EXPECT_GT(shoot("data_reset_shaking.png"), 10u);
}

TEST_F(ScreenPictures, TheDataResetsMessageWhenTheBackupFails) {
    std::filesystem::create_directory(folder + "/profile.ini.old");
    write("profile.ini.old/keep", "x");
    enter(rm_data);
    step(151);
    EXPECT_GT(shoot("data_reset_kept.png"), 10u);
}

}  // namespace
}  // namespace screenstest
