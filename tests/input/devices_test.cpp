// Device reads behind their switches, and the mouse latch.
#include <cmath>
#include <vector>

#include "input_fixture.h"

namespace {

using Devices = InputTest;

TEST_F(Devices, KeyboardSwitchSilencesEveryCode) {
    key(rt::vk_enter, true);
    EXPECT_DOUBLE_EQ(dp_keyboard_check(13), 1);
    EXPECT_DOUBLE_EQ(dp_keyboard_check(13.9), 1);
    EXPECT_DOUBLE_EQ(dp_keyboard_check(1), 1);
    EXPECT_DOUBLE_EQ(dp_keyboard_check(0), 0);
    EXPECT_DOUBLE_EQ(dp_keyboard_check(256), 0);
    EXPECT_DOUBLE_EQ(dp_keyboard_check(-1), 0);
    EXPECT_DOUBLE_EQ(dp_keyboard_check(1e300), 0);
    EXPECT_DOUBLE_EQ(dp_keyboard_check(NAN), 0);
    g_dp_keyboard_is_enabled = 0;
    for (int code = 0; code <= 255; ++code) EXPECT_DOUBLE_EQ(dp_keyboard_check(code), 0) << code;
    key(rt::vk_enter, false);
    EXPECT_DOUBLE_EQ(dp_keyboard_check(0), 0);
}

TEST_F(Devices, GamepadButtonNumbers) {
    pad_on();
    const int consts[10] = {
        rt::gp_face1,      rt::gp_face2,     rt::gp_face3,      rt::gp_face4,  rt::gp_shoulderr,
        rt::gp_shoulderrb, rt::gp_shoulderl, rt::gp_shoulderlb, rt::gp_select, rt::gp_start};
    for (int b = 0; b < 10; ++b) {
        rt::devices_pad_button(0, consts[b], true);
        step();
        for (int k = 0; k < 10; ++k) EXPECT_DOUBLE_EQ(dp_gamepad_button(0, k), k == b ? 1 : 0);
        rt::devices_pad_button(0, consts[b], false);
    }
    rt::devices_pad_button(0, rt::gp_start, true);
    rt::devices_pad_button(0, rt::gp_face1, true);
    step();
    EXPECT_DOUBLE_EQ(dp_gamepad_button(0, 9.9), 1);
    EXPECT_DOUBLE_EQ(dp_gamepad_button(0, -0.5), 1);  // truncated toward zero: face1
    EXPECT_DOUBLE_EQ(dp_gamepad_button(0, 10), 0);
    EXPECT_DOUBLE_EQ(dp_gamepad_button(0, -1), 0);
    EXPECT_DOUBLE_EQ(dp_gamepad_button(1, 0), 0);  // no pad there
    EXPECT_DOUBLE_EQ(dp_gamepad_button(-7, 0), 0);
    g_dp_gamepad_is_enabled = 0;
    EXPECT_DOUBLE_EQ(dp_gamepad_button(0, 9), 0);
}

TEST_F(Devices, GamepadAxes) {
    pad_on();
    rt::devices_pad_axis(0, rt::gp_axislh, -0.25);
    rt::devices_pad_axis(0, rt::gp_axislv, 0.5);
    rt::devices_pad_axis(0, rt::gp_axisrh, 0.75);
    rt::devices_pad_axis(0, rt::gp_axisrv, -1);
    rt::devices_pad_button(0, rt::gp_padl, true);
    rt::devices_pad_button(0, rt::gp_padr, true);
    rt::devices_pad_button(0, rt::gp_padu, true);
    step();
    const double want[6] = {-0.25, 0.5, 0.75, -1, 0, -1};
    for (int a = 0; a < 6; ++a) EXPECT_DOUBLE_EQ(dp_gamepad_axis(0, a), want[a]) << a;
    EXPECT_DOUBLE_EQ(dp_gamepad_axis(0, 6), 0);
    EXPECT_DOUBLE_EQ(dp_gamepad_axis(0, -1), 0);
    EXPECT_DOUBLE_EQ(dp_gamepad_get_count(), 4);
    EXPECT_TRUE(dp_gamepad_isConnected(0));
    EXPECT_FALSE(dp_gamepad_isConnected(1));
    g_dp_gamepad_is_enabled = 0;
    EXPECT_DOUBLE_EQ(dp_gamepad_axis(0, 0), 0);
}

TEST_F(Devices, WheelSumsBetweenLatches) {
    const auto room_step = [](int up, int down) {
        rt::devices_mouse_wheel(up, down);
        step();
        dp_mouse_update();
    };
    room_step(1, 0);
    room_step(1, 0);
    room_step(0, 1);
    room_step(1, 1);  // both in one step add 0
    dp_input_next();
    EXPECT_DOUBLE_EQ(g_dp_mouse_wheelDelta, 1);
    EXPECT_DOUBLE_EQ(g_dp_mouse_wheelDeltaNext, 0);
    dp_input_next();
    EXPECT_DOUBLE_EQ(g_dp_mouse_wheelDelta, 0);
}

TEST_F(Devices, LatchWithTheMouseOff) {
    rt::devices_mouse_move(60, 40);
    step();
    dp_mouse_next();
    EXPECT_DOUBLE_EQ(g_dp_mouse_pos_x, 256);
    EXPECT_DOUBLE_EQ(g_dp_mouse_pos_y, 192);
    EXPECT_DOUBLE_EQ(g_dp_mouse_moved, 1);
    dp_mouse_next();
    EXPECT_DOUBLE_EQ(g_dp_mouse_moved, 0);  // no movement between two latches

    rt::devices_mouse_wheel(1, 0);
    step();
    dp_mouse_update();
    g_dp_mouse_is_enabled = 0;
    rt::devices_mouse_move(0, 0);
    dp_mouse_update();
    dp_mouse_next();
    EXPECT_DOUBLE_EQ(g_dp_mouse_pos_x, 256);
    EXPECT_DOUBLE_EQ(g_dp_mouse_pos_y, 192);
    EXPECT_DOUBLE_EQ(g_dp_mouse_moved, 0);
    EXPECT_DOUBLE_EQ(g_dp_mouse_wheelDelta, 0);
    g_dp_mouse_is_enabled = 1;
    dp_mouse_next();
    EXPECT_DOUBLE_EQ(g_dp_mouse_wheelDelta, 0);  // the roll before the switch went off is gone
}

// The latch takes the pointer's place within the drawn picture, wherever the picture sits in
// the window and however large it is drawn, scaled to the screen size.
TEST_F(Devices, LatchScalesThePictureToTheScreen) {
    struct Case {
        rt::AppRect picture;
        double mouse_x, mouse_y, want_x, want_y;
    };
    const Case cases[] = {
        {{0, 0, 240, 160}, 120, 80, 512, 384},
        {{0, 0, 720, 480}, 720, 240, 1024, 384},  // drawn three times as large
        {{40, 0, 280, 160}, 40, 160, 0, 768},     // letterboxed: bars on both sides
        {{10, 20, 250, 180}, 130, 100, 512, 384},
        {{0, 0, 240, 160}, 480, -80, 2048, -384},  // never clamped
    };
    for (const Case& c : cases) {
        rt::devices_set_application_position(c.picture);
        rt::devices_mouse_move(c.mouse_x, c.mouse_y);
        step();
        dp_mouse_next();
        EXPECT_DOUBLE_EQ(g_dp_mouse_pos_x, c.want_x) << c.mouse_x;
        EXPECT_DOUBLE_EQ(g_dp_mouse_pos_y, c.want_y) << c.mouse_y;
    }
}

TEST_F(Devices, APictureWithNoSizeKeepsTheLastLatch) {
    rt::devices_mouse_move(120, 80);
    step();
    dp_mouse_next();
    for (const rt::AppRect r :
         {rt::AppRect{0, 0, 0, 0}, rt::AppRect{0, 0, 240, 0}, rt::AppRect{50, 0, 10, 160}}) {
        rt::devices_set_application_position(r);
        rt::devices_mouse_move(30, 30);
        rt::devices_mouse_wheel(0, 1);
        step();
        dp_mouse_update();
        dp_mouse_next();
        EXPECT_DOUBLE_EQ(g_dp_mouse_pos_x, 512);
        EXPECT_DOUBLE_EQ(g_dp_mouse_pos_y, 384);
        EXPECT_DOUBLE_EQ(g_dp_mouse_moved, 0);
        EXPECT_DOUBLE_EQ(g_dp_mouse_wheelDelta, -1);  // the wheel still latches
    }
}

TEST_F(Devices, MouseButtons) {
    rt::devices_mouse_button(rt::mb_right, true);
    step();
    EXPECT_DOUBLE_EQ(dp_mouse_get_btLeft(), 0);
    EXPECT_DOUBLE_EQ(dp_mouse_get_btRight(), 1);
    EXPECT_DOUBLE_EQ(dp_mouse_get_btMiddle(), 0);
    EXPECT_DOUBLE_EQ(dp_input_exec("mright"), 1);
    g_dp_mouse_is_enabled = 0;
    EXPECT_DOUBLE_EQ(dp_mouse_get_btRight(), 0);
}

// A press let go within one step, as a macro tool or a remote desktop sends it: every device
// reads it down in that step; in a match the step's gathered presses are read down from the
// next latch to the one after, so the frame's poll sees them wherever they came.
TEST_F(Devices, APressLetGoWithinAStepReadsDownUntilAPollHasSeenIt) {
    pad_on();
    const auto tap = [] {
        rt::devices_key('A', true);
        rt::devices_key('A', false);
        rt::devices_mouse_button(rt::mb_left, true);
        rt::devices_mouse_button(rt::mb_left, false);
        rt::devices_pad_button(0, rt::gp_face2, true);
        rt::devices_pad_button(0, rt::gp_face2, false);
        rt::devices_pad_button(0, rt::gp_padl, true);
        rt::devices_pad_button(0, rt::gp_padl, false);
    };
    const auto reads = [] {
        return std::vector<double>{dp_keyboard_check('A'), dp_keyboard_check(rt::vk_anykey),
                                   dp_mouse_get_btLeft(), dp_gamepad_button(0, 1),
                                   dp_gamepad_axis(0, 4)};
    };
    const std::vector<double> down = {1, 1, 1, 1, -1}, up = {0, 0, 0, 0, 0};
    tap();
    step();
    EXPECT_EQ(reads(), down);  // in the step it came in
    dp_taps_update();          // a step of a match gathers it
    step();
    EXPECT_EQ(reads(), up);
    dp_input_next();  // the frame's latch
    EXPECT_EQ(reads(), down);
    step();
    EXPECT_EQ(reads(), down);  // until the next latch
    dp_input_next();
    EXPECT_EQ(reads(), up);

    // A device switched off gathers nothing, and reads nothing while it is off.
    g_dp_keyboard_is_enabled = 0;
    g_dp_mouse_is_enabled = 0;
    g_dp_gamepad_is_enabled = 0;
    tap();
    step();
    EXPECT_EQ(reads(), up);
    dp_taps_update();
    g_dp_keyboard_is_enabled = 1;
    g_dp_mouse_is_enabled = 1;
    g_dp_gamepad_is_enabled = 1;
    step();
    dp_input_next();
    EXPECT_EQ(reads(), up);
}

}  // namespace
