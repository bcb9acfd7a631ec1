// The window: whole multiples of the logical screen, centred, and the full-screen toggle.
#include <gtest/gtest.h>

#include "game/window_scale.h"
#include "game_fixture.h"

namespace {

using gametest::GameWorld;
using Window = GameWorld;

// Placement gathers the window's size and position from one read, in the order of the expected
// columns w, h, x, y, so a test can compare all four after a scale change or a toggle.
struct Placement {
    int w, h, x, y;
};
Placement placement() {
    return {rt::window_get_width(), rt::window_get_height(), rt::window_get_x(),
            rt::window_get_y()};
}

// Each row follows from a logical screen of 240 by 160. Scale 3 gives 720 by 480, and the leftover
// 1920 - 720 = 1200 halves to x = 600. Halving rounds down even below zero, so 955 - 960 = -5
// gives -3 and not -2.
TEST_F(Window, ScaledWindowsAreCentredOnTheDisplay) {
    const struct {
        int display_w, display_h;
        double scale;
        int w, h, x, y;
    } cases[] = {
        {1920, 1080, 4, 960, 640, 480, 220},
        {1920, 1080, 3, 720, 480, 600, 300},
        {1920, 1080, 1, 240, 160, 840, 460},
        {955, 1080, 4, 960, 640, -3, 220},    // wider than the display: -5 halves to -3
        {961, 641, 4, 960, 640, 0, 0},        // an odd pixel left over is lost
        {1920, 1080, 0, 240, 160, 840, 460},  // below 1 counts as 1
    };
    for (const auto& c : cases) {
        rt::window_headless_reset();
        rt::window_headless_display(c.display_w, c.display_h);
        // No row expects 100 by 100, so a size left over from the row before cannot pass for the
        // result of this one.
        rt::window_set_size(100, 100);
        window_set_scale(c.scale);
        const Placement p = placement();
        EXPECT_EQ(p.w, c.w);
        EXPECT_EQ(p.h, c.h);
        EXPECT_EQ(p.x, c.x) << c.display_w << " " << c.scale;
        EXPECT_EQ(p.y, c.y);
    }
}

TEST_F(Window, TheSameScaleLeavesADraggedWindowWhereItIs) {
    window_set_scale(4);
    rt::window_set_position(10, 20);
    // The first call centred the window at 480, 220. Asking for the same scale again must not
    // centre it a second time, or the player's own placement would be lost.
    window_set_scale(4);
    EXPECT_EQ(rt::window_get_x(), 10);
    EXPECT_EQ(rt::window_get_y(), 20);
}

TEST_F(Window, FullScreenTogglesAndEachToggleSavesOnlyItsKey) {
    // The file has to exist before start(), since both the full-screen mode and the scale of 3
    // used further down come from it.
    write("settings.ini",
          "[graphics]\r\nfullscreen=\"true\"\r\nscale=\"3\"\r\n[audio]\r\nmusic=\"40\"\r\n");
    start();
    EXPECT_TRUE(rt::window_get_fullscreen());
    scrFullscreen();
    EXPECT_FALSE(rt::window_get_fullscreen());
    // Leaving full screen applies the saved scale: 3 * 240 = 720 wide and 3 * 160 = 480 high,
    // centred at 600, 300.
    EXPECT_EQ(placement().w, 720);
    EXPECT_EQ(placement().h, 480);
    EXPECT_EQ(placement().x, 600);
    EXPECT_EQ(placement().y, 300);
    // The whole text is compared, so a toggle that dropped the audio section, reordered keys or
    // changed the line ends would fail here.
    EXPECT_EQ(read("settings.ini"),
              "[graphics]\r\nfullscreen=\"false\"\r\nscale=\"3\"\r\n[audio]\r\nmusic=\"40\"\r\n");
    scrFullscreen();
    EXPECT_TRUE(rt::window_get_fullscreen());
    EXPECT_EQ(read("settings.ini"),
              "[graphics]\r\nfullscreen=\"true\"\r\nscale=\"3\"\r\n[audio]\r\nmusic=\"40\"\r\n");
}

// Without start() there is no saved scale to apply, so the window keeps its 300 by 200 and is only
// moved, to x = 1620 / 2 = 810. The toggle still saves, creating a file that holds just its own
// key.
TEST_F(Window, LeavingFullScreenWithoutAControllerOnlyCentres) {
    rt::window_set_size(300, 200);
    rt::window_set_fullscreen(true);
    scrFullscreen();
    EXPECT_EQ(placement().w, 300);
    EXPECT_EQ(placement().x, (1920 - 300) >> 1);
    EXPECT_EQ(read("settings.ini"), "[graphics]\r\nfullscreen=\"false\"\r\n");
}

TEST_F(Window, TheControllerKeysToggleFullScreenAndAltF4Ends) {
    start();
    ASSERT_TRUE(rt::window_get_fullscreen());
    tap(rt::vk_f11);
    EXPECT_FALSE(rt::window_get_fullscreen());
    rt::devices_key(rt::vk_f4, true);  // held for several steps: one toggle
    step(3);
    rt::devices_key(rt::vk_f4, false);
    step();
    EXPECT_TRUE(rt::window_get_fullscreen());
    EXPECT_FALSE(rt::world_ended());
    // Alt gets a step of its own so that it already reads as held when F4 goes down. F4 alone,
    // just above, toggled the mode and did not end the game.
    rt::devices_key(rt::vk_lalt, true);
    step();
    rt::devices_key(rt::vk_f4, true);
    step();
    // F4 with Alt must not count as a toggle as well, so the mode stays what it was.
    EXPECT_TRUE(rt::window_get_fullscreen());
    EXPECT_TRUE(rt::world_ended());
}

// Alt down, F4 down and up, Alt up, all before one step: Alt never reads held, and yet it is
// Alt+F4, which ends the game and leaves the window mode and the settings as they were.
TEST_F(Window, AnAltF4WithinOneStepEndsAndLeavesTheWindowAlone) {
    // Starting windowed makes a stray toggle visible twice: in the window mode and as "true" in
    // the file.
    write("settings.ini", "[graphics]\r\nfullscreen=\"false\"\r\n");
    start();
    ASSERT_FALSE(rt::window_get_fullscreen());
    for (const auto& [key, down] : {std::pair{rt::vk_lalt, true},
                                    {rt::vk_f4, true},
                                    {rt::vk_f4, false},
                                    {rt::vk_lalt, false}}) {
        rt::devices_key(key, down);
    }
    step();
    EXPECT_TRUE(rt::world_ended());
    EXPECT_FALSE(rt::window_get_fullscreen());
    EXPECT_EQ(read("settings.ini"), "[graphics]\r\nfullscreen=\"false\"\r\n");
}

}  // namespace
