/*
 * Translates SDL's keys, buttons and axes into the runtime's own codes, with plain functions that
 * keep no state. A key is looked up by the character its layout types, then by its place on the
 * keyboard; pad axes are divided between a stick lookup and a trigger lookup. The backend uses the
 * key and button lookups twice, to decide whether an event must wait and then to deliver it, so
 * both steps agree on the code. In the lookups 0 means no counterpart.
 */
#include "runtime/sdl/sdl_input.h"

#include "runtime/devices.h"

namespace rt {

namespace {

// Characters the layout types on a key: letters, digits and the punctuation of the key-name
// table (the unshifted characters of a US keyboard).
int code_of_character(SDL_Keycode sym) {
    // SDL names letter keys by their lower-case character, while the codes are the capitals: 'q'
    // is 113 - 97 + 65 = 81.
    if (sym >= 'a' && sym <= 'z') return static_cast<int>(sym - 'a' + 'A');
    if (sym >= '0' && sym <= '9') return static_cast<int>(sym);
    switch (sym) {
        case ';': return 186;
        case '=': return 187;
        case ',': return 188;
        case '-': return 189;
        case '.': return 190;
        case '/': return 191;
        case '`': return 192;
        case '[': return 219;
        case '\\': return 220;
        case ']': return 221;
        case '\'': return 222;
        default: return 0;
    }
}

// The code of a key by its place on a US keyboard, whatever the layout types there. Punctuation
// gets the same numbers as in code_of_character, so on a US layout both routes agree.
int code_of_position(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 65 + (sc - SDL_SCANCODE_A);
    // SDL places the 0 key after 9, but its code 48 comes before 49, so 0 needs its own case
    // below. The keypad's 0 is apart for the same reason.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return 49 + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return 112 + (sc - SDL_SCANCODE_F1);
    // The codes run on from F12 (123) to F13 (124), but SDL's scancodes do not, hence two ranges.
    if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return 124 + (sc - SDL_SCANCODE_F13);
    // Keypad digits differ from the top row: 5 is 101 here and 53 there. Num Lock plays no part,
    // since only the scancode is read.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return 97 + (sc - SDL_SCANCODE_KP_1);
    switch (sc) {
        case SDL_SCANCODE_0: return 48;
        case SDL_SCANCODE_RETURN: return vk_enter;
        case SDL_SCANCODE_KP_ENTER: return vk_enter;
        case SDL_SCANCODE_ESCAPE: return vk_escape;
        case SDL_SCANCODE_BACKSPACE: return vk_backspace;
        case SDL_SCANCODE_TAB: return vk_tab;
        case SDL_SCANCODE_SPACE: return vk_space;
        case SDL_SCANCODE_MINUS: return 189;
        case SDL_SCANCODE_EQUALS: return 187;
        case SDL_SCANCODE_LEFTBRACKET: return 219;
        case SDL_SCANCODE_RIGHTBRACKET: return 221;
        case SDL_SCANCODE_BACKSLASH: return 220;
        // The extra key of ISO keyboards shares its code with the US backslash key.
        case SDL_SCANCODE_NONUSHASH: return 220;
        case SDL_SCANCODE_SEMICOLON: return 186;
        case SDL_SCANCODE_APOSTROPHE: return 222;
        case SDL_SCANCODE_GRAVE: return 192;
        case SDL_SCANCODE_COMMA: return 188;
        case SDL_SCANCODE_PERIOD: return 190;
        case SDL_SCANCODE_SLASH: return 191;
        case SDL_SCANCODE_NONUSBACKSLASH: return 226;
        case SDL_SCANCODE_CAPSLOCK: return 20;
        case SDL_SCANCODE_PRINTSCREEN: return vk_printscreen;
        case SDL_SCANCODE_SCROLLLOCK: return 145;
        case SDL_SCANCODE_PAUSE: return vk_pause;
        case SDL_SCANCODE_INSERT: return vk_insert;
        case SDL_SCANCODE_HOME: return vk_home;
        case SDL_SCANCODE_PAGEUP: return vk_pageup;
        case SDL_SCANCODE_DELETE: return vk_delete;
        case SDL_SCANCODE_END: return vk_end;
        case SDL_SCANCODE_PAGEDOWN: return vk_pagedown;
        case SDL_SCANCODE_RIGHT: return vk_right;
        case SDL_SCANCODE_LEFT: return vk_left;
        case SDL_SCANCODE_DOWN: return vk_down;
        case SDL_SCANCODE_UP: return vk_up;
        case SDL_SCANCODE_NUMLOCKCLEAR: return 144;
        case SDL_SCANCODE_KP_DIVIDE: return vk_divide;
        case SDL_SCANCODE_KP_MULTIPLY: return vk_multiply;
        case SDL_SCANCODE_KP_MINUS: return vk_subtract;
        case SDL_SCANCODE_KP_PLUS: return vk_add;
        case SDL_SCANCODE_KP_0: return vk_numpad0;
        case SDL_SCANCODE_KP_PERIOD: return vk_decimal;
        case SDL_SCANCODE_APPLICATION: return 93;
        case SDL_SCANCODE_LCTRL: return vk_lcontrol;
        case SDL_SCANCODE_LSHIFT: return vk_lshift;
        case SDL_SCANCODE_LALT: return vk_lalt;
        case SDL_SCANCODE_LGUI: return 91;
        case SDL_SCANCODE_RCTRL: return vk_rcontrol;
        case SDL_SCANCODE_RSHIFT: return vk_rshift;
        case SDL_SCANCODE_RALT: return vk_ralt;
        case SDL_SCANCODE_RGUI: return 92;
        default: return 0;
    }
}

// The first range includes the digits, as SDL numbers them straight after the letters. Enter,
// Escape, Backspace, Tab and Space lie between the two ranges and so go by position.
bool is_character_key(SDL_Scancode sc) {
    return (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_0) ||
           (sc >= SDL_SCANCODE_MINUS && sc <= SDL_SCANCODE_SLASH) || sc == SDL_SCANCODE_NONUSBACKSLASH;
}

}  // namespace

int sdl_key_code(SDL_Keycode sym, SDL_Scancode scancode) {
    // Only the keys that type characters follow the layout: the keypad, arrows and modifiers
    // keep their place whatever the layout says they type.
    if (is_character_key(scancode)) {
        // A character outside the table falls through to the position. On a French layout the key
        // at US A types 'q' and gives 81, while the one at US 2 types an accented e and gives 50.
        if (const int c = code_of_character(sym)) return c;
    }
    return code_of_position(scancode);
}

int sdl_mouse_button(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return mb_left;
        case SDL_BUTTON_RIGHT: return mb_right;
        case SDL_BUTTON_MIDDLE: return mb_middle;
        default: return 0;
    }
}

// The backend drops a press or release whose code is 0, so buttons not listed here never reach the
// devices.
int sdl_pad_button(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return gp_face1;
        case SDL_CONTROLLER_BUTTON_B: return gp_face2;
        case SDL_CONTROLLER_BUTTON_X: return gp_face3;
        case SDL_CONTROLLER_BUTTON_Y: return gp_face4;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return gp_shoulderl;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return gp_shoulderr;
        case SDL_CONTROLLER_BUTTON_BACK: return gp_select;
        case SDL_CONTROLLER_BUTTON_START: return gp_start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return gp_stickl;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return gp_stickr;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return gp_padu;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return gp_padd;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return gp_padl;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return gp_padr;
        default: return 0;
    }
}

int sdl_pad_stick(Uint8 axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return gp_axislh;
        case SDL_CONTROLLER_AXIS_LEFTY: return gp_axislv;
        case SDL_CONTROLLER_AXIS_RIGHTX: return gp_axisrh;
        case SDL_CONTROLLER_AXIS_RIGHTY: return gp_axisrv;
        default: return 0;
    }
}

// Triggers are axes to SDL but buttons to the devices: the backend counts one as down while its
// value is above 0.5, so 16384 presses it and 16383 does not.
int sdl_pad_trigger(Uint8 axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return gp_shoulderlb;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return gp_shoulderrb;
        default: return 0;
    }
}

// Dividing by 32767.0 makes the highest value exactly 1. The negative side reaches one further,
// and -32768 would give slightly less than -1, so it is clamped.
double sdl_axis_value(Sint16 value) {
    const double v = value / 32767.0;
    return v < -1 ? -1 : v;
}

}  // namespace rt
