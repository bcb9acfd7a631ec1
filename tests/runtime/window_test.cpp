#include <gtest/gtest.h>

#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/window.h"

namespace rt {
namespace {

class Window : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        window_headless_reset();
        window_headless_display(1920, 1080);
        devices_reset();
        devices_set_application_position(AppRect{});
        draw_reset_state();
    }
};

// What the game does to show its 240 x 160 picture at a scale: resize, then centre.
void set_scale(int scale) {
    window_set_size(240 * scale, 160 * scale);
    window_center();
}

TEST_F(Window, HeadlessValuesAreKeptAndReadAtOnce) {
    EXPECT_EQ(display_get_width(), 1920);
    EXPECT_EQ(display_get_height(), 1080);
    EXPECT_EQ(window_get_caption(), "Firepit");
    EXPECT_FALSE(window_get_fullscreen());
    const AppRect app = application_get_position();
    EXPECT_EQ(app.left, 0);
    EXPECT_EQ(app.top, 0);
    EXPECT_EQ(app.right, 240);
    EXPECT_EQ(app.bottom, 160);

    set_scale(4);
    EXPECT_EQ(window_get_width(), 960);
    EXPECT_EQ(window_get_height(), 640);
    EXPECT_EQ(window_get_x(), 480);
    EXPECT_EQ(window_get_y(), 220);

    window_set_position(-20, 35);
    EXPECT_EQ(window_get_x(), -20);
    EXPECT_EQ(window_get_y(), 35);

    window_set_caption("Firepit 2");
    EXPECT_EQ(window_get_caption(), "Firepit 2");

    window_set_size(0, -5);
    EXPECT_EQ(window_get_width(), 1);
    EXPECT_EQ(window_get_height(), 1);
}

TEST_F(Window, CentringShiftsArithmetically) {
    window_headless_display(1915, 1081);
    window_set_size(1920, 1080);
    window_center();
    EXPECT_EQ(window_get_x(), -3) << "(1915 - 1920) >> 1";
    EXPECT_EQ(window_get_y(), 0) << "an odd difference loses its half pixel";
}

TEST_F(Window, FullScreenCoversTheDisplayAndGivesBackTheWindow) {
    set_scale(3);
    window_set_fullscreen(true);
    EXPECT_TRUE(window_get_fullscreen());
    EXPECT_EQ(window_get_width(), 1920);
    EXPECT_EQ(window_get_height(), 1080);
    window_set_size(480, 320);  // taken for when the window comes back
    window_set_fullscreen(false);
    EXPECT_FALSE(window_get_fullscreen());
    EXPECT_EQ(window_get_width(), 480);
    EXPECT_EQ(window_get_height(), 320);
    EXPECT_EQ(window_get_x(), 600) << "a new size does not move the window";
}

TEST(PictureRect, WholeScalesCentredOrTheWholePictureScaledDown) {
    struct Case {
        int ww, wh;
        AppRect want;
    };
    const Case cases[] = {
        {240, 160, {0, 0, 240, 160}},
        {720, 480, {0, 0, 720, 480}},
        {800, 500, {40, 10, 760, 490}},        // scale 3, border around
        {1920, 1080, {240, 60, 1680, 1020}},   // scale 6 in full screen
        {959, 2000, {119, 760, 839, 1240}},    // the narrow side decides: 3
        // A window smaller than the picture shows all of it, scaled down to fit.
        {100, 100, {0, 17, 100, 83}},
        {239, 160, {0, 0, 239, 159}},
        {240, 120, {30, 0, 210, 120}},
        {1, 1, {0, 0, 1, 1}},                  // never empty while the window has area
        {0, 0, {0, 0, 0, 0}},                  // minimised: nothing shown
    };
    for (const Case& c : cases) {
        const AppRect r = picture_rect(c.ww, c.wh, 240, 160);
        EXPECT_EQ(r.left, c.want.left) << c.ww << "x" << c.wh;
        EXPECT_EQ(r.top, c.want.top) << c.ww << "x" << c.wh;
        EXPECT_EQ(r.right, c.want.right) << c.ww << "x" << c.wh;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.ww << "x" << c.wh;
    }
}

TEST_F(Window, PointerToGuiCoordinates) {
    devices_set_application_position({40, 10, 760, 490});
    devices_mouse_move(400, 250);
    EXPECT_EQ(device_mouse_x_to_gui(0), 120);
    EXPECT_EQ(device_mouse_y_to_gui(0), 80);
    devices_mouse_move(0, 0);  // outside the picture: not clamped
    EXPECT_DOUBLE_EQ(device_mouse_x_to_gui(0), -40.0 / 3);
    EXPECT_DOUBLE_EQ(device_mouse_y_to_gui(0), -10.0 / 3);

    // A minimised window has no picture: the last values stand rather than a division by 0.
    devices_mouse_move(400, 250);
    EXPECT_EQ(device_mouse_x_to_gui(0), 120);
    EXPECT_EQ(device_mouse_y_to_gui(0), 80);
    devices_set_application_position({0, 0, 0, 0});
    devices_mouse_move(10, 10);
    EXPECT_EQ(device_mouse_x_to_gui(0), 120);
    EXPECT_EQ(device_mouse_y_to_gui(0), 80);
}

TEST_F(Window, PointerFollowsTheGuiSize) {
    devices_set_application_position({40, 10, 760, 490});
    devices_mouse_move(400, 250);
    display_set_gui_size(480, 320);
    EXPECT_EQ(device_mouse_x_to_gui(0), 240);
    EXPECT_EQ(device_mouse_y_to_gui(0), 160);
    display_set_gui_size(0, 0);  // back to the framebuffer's size
    EXPECT_EQ(device_mouse_x_to_gui(0), 120);
    EXPECT_EQ(device_mouse_y_to_gui(0), 80);
}

}  // namespace
}  // namespace rt
