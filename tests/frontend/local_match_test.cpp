// Local play from the menus to the level: two players on one keyboard with schemes of their
// own, each moving only on its own keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/menu_objects.h"
#include "game/game_fixture.h"
#include "game/player.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "runtime/devices.h"
#include "runtime/graphics_assets.h"
#include "runtime/world.h"

namespace {

constexpr int floor_room = 10;

class LocalMatch : public gametest::GameWorld {
  protected:
    void SetUp() override {
        // The pictures first: the walls take their masks when the game registers them.
        ASSERT_TRUE(rt::assets_load_graphics().empty());
        GameWorld::SetUp();
        if (HasFatalFailure()) return;
        write("controls.ini",
              "[0]\r\nname=Arrows\r\nleft=Left\r\nright=Right\r\nconfirm=Enter\r\n"
              "[1]\r\nname=Letters\r\nleft=A\r\nright=D\r\nconfirm=E\r\n");
        // Slot 0 takes scheme 0, slot 1 scheme 1.
        write("settings.ini", "[controls]\r\n1=\"0\"\r\n2=\"1\"\r\n");
        // A floor under the players' start.
        std::vector<rt::RoomPlacement> room = {{"Player", 120, 100, ""}};
        for (int x = 0; x < 240; x += 16) room.push_back({"SolidWall", double(x), 120, ""});
        add_room(floor_room, "rm_floor", "", room);
        start_named("Ann");
        rt::create<MultiMenu>(0, 0);
        step(3);
    }
    static void press(int key, int steps = 1) {
        rt::devices_key(key, true);
        step(steps);
        rt::devices_key(key, false);
        step(steps);
    }
    // From the menu to a match of two players on this machine, in the floor room.
    static void play_on_floor() {
        press(rt::vk_enter);  // Play
        press(rt::vk_down);
        press(rt::vk_enter);  // Local: slots 0 and 1 are this machine's
        ASSERT_TRUE(dp_player_is_local(1));
        for (int i = 0; i < 4; ++i) press(rt::vk_down);  // to Start
        press(rt::vk_enter);
        ASSERT_TRUE(dp_get_is_playing());
        rt::room_goto(floor_room);
        step(40);
        ASSERT_EQ(rt::room(), floor_room);
    }
    // Steps until the game plays a frame: the next step is one the game sleeps through.
    static void to_a_played_frame() {
        do step();
        while (!g_dp_flow_gameIsActivated);
    }
    // Between lock-step frames the game sleeps: a step more finds it awake.
    static double x_of(double slot) {
        if (!rt::first<Player>()) step();
        double x = -1;
        rt::with<Player>([&](Player& p) {
            if (p.dp_index == slot) x = p.x;
        });
        return x;
    }
};

TEST_F(LocalMatch, EachPlayerMovesWithItsOwnScheme) {
    play_on_floor();
    if (HasFatalFailure()) return;
    const double x0 = x_of(0), x1 = x_of(1);
    ASSERT_GE(x0, 0);
    ASSERT_GE(x1, 0);
    rt::devices_key('D', true);
    step(20);
    rt::devices_key('D', false);
    step(4);
    EXPECT_EQ(x_of(0), x0);  // the arrows' player stood still
    EXPECT_GT(x_of(1), x1 + 5);
    const double x1_after = x_of(1);
    rt::devices_key(rt::vk_left, true);
    step(20);
    rt::devices_key(rt::vk_left, false);
    step(4);
    EXPECT_LT(x_of(0), x0 - 5);
    EXPECT_EQ(x_of(1), x1_after);
}

// The full-screen keys act on every press, in the steps the game sleeps through between its
// frames as in the steps it plays, and leaving full screen gives the window its scale.
TEST_F(LocalMatch, TheFullScreenKeysActOnEveryPressInAMatch) {
    play_on_floor();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(rt::window_get_fullscreen());
    int asleep = 0, awake = 0;
    for (int i = 0; i < 8; ++i) {
        const int key = i % 2 ? rt::vk_f4 : rt::vk_f11;
        const bool was = rt::window_get_fullscreen();
        rt::devices_key(key, true);
        step();
        (g_dp_flow_gameIsActivated ? awake : asleep) += 1;
        EXPECT_NE(rt::window_get_fullscreen(), was) << "press " << i;
        if (!rt::window_get_fullscreen()) {
            EXPECT_EQ(rt::window_get_width(), 960) << "press " << i;
            EXPECT_EQ(rt::window_get_height(), 640) << "press " << i;
        }
        rt::devices_key(key, false);
        step(2);  // three steps a press: the next falls on the other kind of step
    }
    EXPECT_GT(asleep, 0);
    EXPECT_GT(awake, 0);
    EXPECT_TRUE(rt::window_get_fullscreen());
    EXPECT_NE(read("settings.ini").find("fullscreen=\"true\""), std::string::npos);
}

// Alt+F4 in a step the game sleeps through ends the program there, and the run's totals are
// kept as at any other end: the controller, asleep with the game, still has its Game End.
TEST_F(LocalMatch, AltF4EndsAMatchAsleepBetweenFramesAndKeepsTheTotals) {
    play_on_floor();
    if (HasFatalFailure()) return;
    to_a_played_frame();
    controller()->kills = 7;
    rt::devices_key(rt::vk_lalt, true);
    rt::devices_key(rt::vk_f4, true);
    step();
    EXPECT_TRUE(rt::world_ended());
    EXPECT_NE(read("profile.ini").find("kills=\"7\""), std::string::npos) << read("profile.ini");
}

// The same for the window's close (the program's loop makes the step the last).
TEST_F(LocalMatch, ClosingTheWindowWhileTheMatchSleepsKeepsTheTotals) {
    play_on_floor();
    if (HasFatalFailure()) return;
    to_a_played_frame();
    controller()->kills = 5;
    rt::world_stop_after_step();
    step();
    ASSERT_TRUE(rt::world_ended());
    EXPECT_NE(read("profile.ini").find("kills=\"5\""), std::string::npos) << read("profile.ini");
}

}  // namespace
