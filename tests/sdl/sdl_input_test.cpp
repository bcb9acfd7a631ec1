/*
 * Checks the pure functions that turn SDL's keys, controller buttons, axes and mouse buttons into
 * the runtime's own codes. Each check passes an SDL constant straight in and compares the number
 * that comes back, so nothing here opens a window, starts SDL or shares state, and the tests can
 * run in any order. Keys are covered twice: first with symbol and position in agreement, then with
 * the two at odds, which shows which one decides. Inputs that have no code must give 0.
 */
#include <gtest/gtest.h>

#include "runtime/devices.h"
#include "runtime/sdl/sdl_input.h"

namespace rt {
namespace {

TEST(SdlKeys, EveryKeyOfTheNameTableHasItsCode) {
    // One key as SDL reports it: sym is what the layout makes of it, sc is where it sits on the
    // board, and code is the number expected for the pair.
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode sc;
        int code;
    };
    // Runs of codes are checked at a few points: F1 is 112, so Fn is 111 + n and F12 must be 123;
    // keypad digits are 96 + n, so 9 gives 105. Both Enter keys share 13, while left and right
    // modifiers stay apart. The last two rows are keys without a code.
    const Case cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 65},
        {SDLK_z, SDL_SCANCODE_Z, 90},
        {SDLK_0, SDL_SCANCODE_0, 48},
        {SDLK_1, SDL_SCANCODE_1, 49},
        {SDLK_9, SDL_SCANCODE_9, 57},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 8},
        {SDLK_TAB, SDL_SCANCODE_TAB, 9},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 13},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13},
        {SDLK_PAUSE, SDL_SCANCODE_PAUSE, 19},
        {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 20},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, 32},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 33},
        {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 34},
        {SDLK_END, SDL_SCANCODE_END, 35},
        {SDLK_HOME, SDL_SCANCODE_HOME, 36},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 37},
        {SDLK_UP, SDL_SCANCODE_UP, 38},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 39},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, 40},
        {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, 44},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, 45},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, 46},
        {SDLK_LGUI, SDL_SCANCODE_LGUI, 91},
        {SDLK_RGUI, SDL_SCANCODE_RGUI, 92},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 96},
        {SDLK_KP_9, SDL_SCANCODE_KP_9, 105},
        {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 106},
        {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 107},
        {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 109},
        {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 110},
        {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 111},
        {SDLK_F1, SDL_SCANCODE_F1, 112},
        {SDLK_F4, SDL_SCANCODE_F4, 115},
        {SDLK_F11, SDL_SCANCODE_F11, 122},
        {SDLK_F12, SDL_SCANCODE_F12, 123},
        {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, 144},
        {SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, 145},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 160},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 161},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 162},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 163},
        {SDLK_LALT, SDL_SCANCODE_LALT, 164},
        {SDLK_RALT, SDL_SCANCODE_RALT, 165},
        {SDLK_MODE, SDL_SCANCODE_RALT, 165},  // AltGr is still the right alt
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 186},
        {SDLK_EQUALS, SDL_SCANCODE_EQUALS, 187},
        {SDLK_COMMA, SDL_SCANCODE_COMMA, 188},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, 189},
        {SDLK_PERIOD, SDL_SCANCODE_PERIOD, 190},
        {SDLK_SLASH, SDL_SCANCODE_SLASH, 191},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 192},
        {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 219},
        {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 220},
        {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 221},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 222},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
        {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 0},
    };
    for (const Case& c : cases) {
        // EXPECT rather than ASSERT, so one run reports every wrong row, each named by its
        // position and symbol.
        EXPECT_EQ(sdl_key_code(c.sym, c.sc), c.code) << SDL_GetScancodeName(c.sc) << " / " << c.sym;
    }
}

TEST(SdlKeys, CharacterKeysFollowTheLayoutOthersTheirPlace) {
    // A French keyboard types "a" where a US one types "q", and "m" where it types ";".
    EXPECT_EQ(sdl_key_code(SDLK_a, SDL_SCANCODE_Q), 65);
    // Position alone would give 186, the semicolon's code; the typed letter wins and gives 77, the
    // code of capital M.
    EXPECT_EQ(sdl_key_code(SDLK_m, SDL_SCANCODE_SEMICOLON), 77);
    // A key typing a character outside the table, or a Cyrillic letter, keeps its position.
    EXPECT_EQ(sdl_key_code(0xF9 /* u grave */, SDL_SCANCODE_APOSTROPHE), 222);
    // The symbol is a letter but not a Latin one, so the key counts as the A of its position.
    EXPECT_EQ(sdl_key_code(0x444 /* ef */, SDL_SCANCODE_A), 65);
    // The keypad never turns into the characters it may type.
    EXPECT_EQ(sdl_key_code(SDLK_1, SDL_SCANCODE_KP_1), 97);
}

TEST(SdlPads, ButtonsSticksAndTriggers) {
    // The guide button closes the table with 0, as it has no code.
    const std::pair<Uint8, int> buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, gp_face1},          {SDL_CONTROLLER_BUTTON_B, gp_face2},
        {SDL_CONTROLLER_BUTTON_X, gp_face3},          {SDL_CONTROLLER_BUTTON_Y, gp_face4},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, gp_shoulderl}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, gp_shoulderr},
        {SDL_CONTROLLER_BUTTON_BACK, gp_select},      {SDL_CONTROLLER_BUTTON_START, gp_start},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, gp_stickl}, {SDL_CONTROLLER_BUTTON_RIGHTSTICK, gp_stickr},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, gp_padu},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, gp_padd},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, gp_padl},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, gp_padr},
        {SDL_CONTROLLER_BUTTON_GUIDE, 0},
    };
    // The cast makes a failure print the button's number; a Uint8 would be streamed as a
    // character.
    for (const auto& [b, code] : buttons) EXPECT_EQ(sdl_pad_button(b), code) << int(b);

    EXPECT_EQ(sdl_pad_stick(SDL_CONTROLLER_AXIS_LEFTX), gp_axislh);
    EXPECT_EQ(sdl_pad_stick(SDL_CONTROLLER_AXIS_LEFTY), gp_axislv);
    EXPECT_EQ(sdl_pad_stick(SDL_CONTROLLER_AXIS_RIGHTX), gp_axisrh);
    EXPECT_EQ(sdl_pad_stick(SDL_CONTROLLER_AXIS_RIGHTY), gp_axisrv);
    // Sticks and triggers split the axes between two functions, and each answers 0 for an axis
    // that belongs to the other.
    EXPECT_EQ(sdl_pad_stick(SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0);
    EXPECT_EQ(sdl_pad_trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT), gp_shoulderlb);
    EXPECT_EQ(sdl_pad_trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), gp_shoulderrb);
    EXPECT_EQ(sdl_pad_trigger(SDL_CONTROLLER_AXIS_LEFTX), 0);

    // The raw range is lopsided: -32768 / 32767 is about -1.00003, yet the result must be exactly
    // -1.0, so full left and full right have equal size.
    EXPECT_EQ(sdl_axis_value(-32768), -1.0);
    EXPECT_EQ(sdl_axis_value(32767), 1.0);
    EXPECT_EQ(sdl_axis_value(0), 0.0);
    // A tiny push of 100 must come through as about 0.00305 and not be flattened to 0.
    EXPECT_NEAR(sdl_axis_value(100), 100 / 32767.0, 1e-12) << "no dead zone";

    EXPECT_EQ(sdl_mouse_button(SDL_BUTTON_LEFT), mb_left);
    EXPECT_EQ(sdl_mouse_button(SDL_BUTTON_RIGHT), mb_right);
    EXPECT_EQ(sdl_mouse_button(SDL_BUTTON_MIDDLE), mb_middle);
    // Side buttons have no code and give 0.
    EXPECT_EQ(sdl_mouse_button(SDL_BUTTON_X1), 0);
}

}  // namespace
}  // namespace rt
