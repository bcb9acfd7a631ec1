// The devices as the game reads them: one latched state per step, the pseudo-keys 0 and 1,
// the both-side codes, and what a game restart keeps.
#include "runtime/devices.h"

#include <gtest/gtest.h>

#include <vector>

namespace rt {
namespace {

class Devices : public ::testing::Test {
  protected:
    void SetUp() override { devices_reset(); }
    void TearDown() override { devices_reset(); }
};

// What the game sees of one key in one step: held, pressed, released.
struct Seen {
    bool held, pressed, released;
    bool operator==(const Seen&) const = default;
};
Seen seen(int key) {
    return {keyboard_check(key), keyboard_check_pressed(key), keyboard_check_released(key)};
}
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    return os << "{held " << s.held << ", pressed " << s.pressed << ", released " << s.released
              << "}";
}

TEST_F(Devices, EachStepLatchesItsOwnTransitions) {
    // Raw events before each latch, and what key 65, shift (16) and the pseudo-keys read.
    struct Step {
        std::vector<std::pair<int, bool>> events;
        Seen a, shift, none, any;
    };
    const Step steps[] = {
        {{}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}},
        {{{65, true}}, {1, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 1, 0}},
        // The keyboard's auto-repeat sends the key down again: no second press.
        {{{65, true}, {65, true}}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}},
        // Left shift also holds shift; the right one taking over, and a steady hold, press
        // and release nothing there.
        {{{vk_lshift, true}}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}},
        {{{vk_rshift, true}, {vk_lshift, false}}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {{}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}},
        {{{vk_rshift, false}}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, {1, 0, 1}},
        {{{65, false}}, {0, 0, 1}, {0, 0, 0}, {1, 1, 0}, {0, 0, 1}},
        // Down and up between two latches: held in neither, pressed and released in this one.
        {{{65, true}, {65, false}}, {0, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 1}},
        {{}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}},
    };
    int n = 0;
    for (const Step& s : steps) {
        for (const auto& [key, down] : s.events) devices_key(key, down);
        devices_latch();
        // The state holds for the whole step, however often it is read.
        for (int read = 0; read < 2; ++read) {
            EXPECT_EQ(seen(65), s.a) << "step " << n;
            EXPECT_EQ(seen(vk_shift), s.shift) << "step " << n;
            EXPECT_EQ(seen(vk_nokey), s.none) << "step " << n;
            EXPECT_EQ(seen(vk_anykey), s.any) << "step " << n;
        }
        ++n;
    }
}

// Steps without a key event, however many, read as the last step left the keys: a press
// lasts one step, and what was cleared stays cleared. keyboard_some_pressed says whether any
// key from vk_anykey up reads pressed.
TEST_F(Devices, StepsWithoutAKeyEventKeepTheKeysAsTheyWere) {
    struct Step {
        std::vector<std::pair<int, bool>> events;
        bool clear_a;  // keyboard_clear(65) after the latch
        Seen a, none, any;
        bool some_pressed;
    };
    const Step steps[] = {
        {{}, false, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, false},
        {{}, false, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, false},
        {{{65, true}}, false, {1, 1, 0}, {0, 0, 1}, {1, 1, 0}, true},
        {{}, false, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, false},
        {{}, false, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, false},
        // Cleared, its press is gone, but vk_anykey still reads the step's press.
        {{{66, true}}, true, {1, 0, 0}, {0, 0, 0}, {1, 1, 0}, true},
        {{{66, false}}, false, {1, 0, 0}, {0, 0, 0}, {1, 0, 1}, false},
        {{}, false, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, false},
        // Let go: only vk_nokey reads pressed, and it is below vk_anykey.
        {{{65, false}}, false, {0, 0, 1}, {1, 1, 0}, {0, 0, 1}, false},
        {{}, false, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, false},
        {{}, false, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, false},
        // A shift tapped between two latches, then nothing.
        {{{vk_lshift, true}, {vk_lshift, false}}, false, {0, 0, 0}, {1, 0, 0}, {0, 1, 1}, true},
        {{}, false, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, false},
    };
    int n = 0;
    for (const Step& s : steps) {
        for (const auto& [key, down] : s.events) devices_key(key, down);
        devices_latch();
        if (s.clear_a) keyboard_clear(65);
        EXPECT_EQ(seen(65), s.a) << "step " << n;
        EXPECT_EQ(seen(vk_nokey), s.none) << "step " << n;
        EXPECT_EQ(seen(vk_anykey), s.any) << "step " << n;
        EXPECT_EQ(keyboard_some_pressed(), s.some_pressed) << "step " << n;
        ++n;
    }
}

TEST_F(Devices, ControlAndAltFollowEitherSide) {
    const struct {
        int side, both;
    } cases[] = {{vk_lcontrol, vk_control}, {vk_rcontrol, vk_control}, {vk_lalt, vk_alt},
                 {vk_ralt, vk_alt},         {vk_lshift, vk_shift},     {vk_rshift, vk_shift}};
    for (const auto& c : cases) {
        devices_key(c.side, true);
        devices_latch();
        EXPECT_EQ(seen(c.both), (Seen{true, true, false})) << c.side;
        devices_key(c.side, false);
        devices_latch();
        EXPECT_EQ(seen(c.both), (Seen{false, false, true})) << c.side;
    }
}

// A press tells whether Alt was down when it came, even when Alt went down and up again within
// the step: the backend's word when it gives one, else the alt keys as they stand here.
TEST_F(Devices, APressKnowsWhetherAltWasDownWhenItCame) {
    struct Event {
        int key;
        bool down;
        int alt;  // the backend's word: 0 no, 1 yes, -1 none given
    };
    const struct {
        const char* name;
        std::vector<Event> events;
        bool with_alt;
    } cases[] = {
        {"alt held across the latch", {{vk_lalt, true, -1}, {vk_f4, true, -1}}, true},
        {"a quick alt+f4",
         {{vk_lalt, true, -1}, {vk_f4, true, -1}, {vk_f4, false, -1}, {vk_lalt, false, -1}},
         true},
        {"alt from a backend without sides",
         {{vk_alt, true, -1}, {vk_f4, true, -1}, {vk_alt, false, -1}},
         true},
        {"f4 before alt", {{vk_f4, true, -1}, {vk_lalt, true, -1}}, false},
        {"alt let go before f4",
         {{vk_lalt, true, -1}, {vk_lalt, false, -1}, {vk_f4, true, -1}},
         false},
        {"the backend says alt", {{vk_f4, true, 1}, {vk_f4, false, 0}}, true},
        {"the backend says no alt", {{vk_lalt, true, -1}, {vk_f4, true, 0}}, false},
    };
    for (const auto& c : cases) {
        devices_reset();
        for (const Event& e : c.events) {
            if (e.alt < 0) {
                devices_key(e.key, e.down);
            } else {
                devices_key(e.key, e.down, e.alt == 1);
            }
        }
        devices_latch();
        EXPECT_TRUE(keyboard_check_pressed(vk_f4)) << c.name;
        EXPECT_EQ(keyboard_pressed_with_alt(vk_f4), c.with_alt) << c.name;
        devices_latch();
        EXPECT_FALSE(keyboard_pressed_with_alt(vk_f4)) << c.name << ": the next step";
    }
}

TEST_F(Devices, TypedTextAndBackspacesApplyInTheirOrderAtTheLatch) {
    devices_text("ab");
    devices_backspace();
    devices_text("\xc2\xb6x");  // a two-byte character
    devices_backspace();
    EXPECT_EQ(keyboard_string(), "") << "nothing before the latch";
    devices_latch();
    EXPECT_EQ(keyboard_string(), "a\xc2\xb6");
    devices_backspace();
    devices_latch();
    EXPECT_EQ(keyboard_string(), "a") << "a backspace takes a whole character";
    devices_backspace();
    devices_backspace();
    devices_latch();
    EXPECT_EQ(keyboard_string(), "");
}

TEST_F(Devices, NoJoystickIsEverReported) {
    for (int id : {0, 1, 2}) {
        EXPECT_FALSE(joystick_exists(id));
        EXPECT_EQ(joystick_xpos(id), 0);
        EXPECT_EQ(joystick_ypos(id), 0);
        EXPECT_FALSE(joystick_check_button(id, 1));
    }
}

TEST_F(Devices, ARestartKeepsWhatIsStillHeldAndConnected) {
    devices_pad_connected(1, true);
    devices_pad_button(1, gp_face1, true);
    devices_pad_axis(1, gp_axislv, 0.75);
    devices_key(vk_lcontrol, true);
    devices_key(65, true);
    devices_mouse_move(300, 200);
    devices_mouse_button(mb_left, true);
    devices_text("name");
    devices_latch();
    devices_key(66, true);  // not yet latched when the restart comes
    devices_text("more");

    devices_restart();
    EXPECT_EQ(keyboard_string(), "");
    EXPECT_EQ(seen(65), (Seen{true, false, false})) << "held, but no press of its own";
    EXPECT_EQ(seen(vk_control), (Seen{true, false, false}));
    devices_latch();
    EXPECT_EQ(keyboard_string(), "") << "text typed before the restart is gone";
    EXPECT_EQ(seen(65), (Seen{true, false, false}));
    EXPECT_EQ(seen(66), (Seen{true, false, false}));
    EXPECT_TRUE(gamepad_is_connected(1)) << "the pad announced itself once, before";
    EXPECT_TRUE(gamepad_button_check(1, gp_face1));
    EXPECT_FALSE(gamepad_button_check_pressed(1, gp_face1));
    EXPECT_EQ(gamepad_axis_value(1, gp_axislv), 0.75);
    EXPECT_TRUE(mouse_check_button(mb_left));
    EXPECT_EQ(window_mouse_get_x(), 300);

    devices_key(65, false);
    devices_pad_button(1, gp_face1, false);
    devices_latch();
    EXPECT_EQ(seen(65), (Seen{false, false, true}));
    EXPECT_TRUE(gamepad_button_check_released(1, gp_face1));
}

}  // namespace
}  // namespace rt
