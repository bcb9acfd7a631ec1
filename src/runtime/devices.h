// Keyboard, mouse and gamepads, latched once per step.
//
// A backend (the window, or the headless input script) reports raw events as they come; at the
// start of every step devices_latch() turns them into this step's held, pressed and released
// states, which stay stable for the whole step.
#pragma once

#include <string>

namespace rt {

// Key codes (the conventional PC virtual-key numbers).
enum KeyCode {
    vk_nokey = 0, vk_anykey = 1, vk_backspace = 8, vk_tab = 9, vk_enter = 13, vk_shift = 16,
    vk_control = 17, vk_alt = 18, vk_pause = 19, vk_escape = 27, vk_space = 32, vk_pageup = 33,
    vk_pagedown = 34, vk_end = 35, vk_home = 36, vk_left = 37, vk_up = 38, vk_right = 39,
    vk_down = 40, vk_printscreen = 44, vk_insert = 45, vk_delete = 46, vk_numpad0 = 96,
    vk_multiply = 106, vk_add = 107, vk_subtract = 109, vk_decimal = 110, vk_divide = 111,
    vk_f1 = 112, vk_f4 = 115, vk_f11 = 122, vk_f12 = 123, vk_lshift = 160, vk_rshift = 161,
    vk_lcontrol = 162, vk_rcontrol = 163, vk_lalt = 164, vk_ralt = 165,
};

enum MouseButton { mb_none = 0, mb_left = 1, mb_right = 2, mb_middle = 3 };

enum GamepadConst {
    gp_face1 = 32769, gp_face2 = 32770, gp_face3 = 32771, gp_face4 = 32772,
    gp_shoulderl = 32773, gp_shoulderr = 32774, gp_shoulderlb = 32775, gp_shoulderrb = 32776,
    gp_select = 32777, gp_start = 32778, gp_stickl = 32779, gp_stickr = 32780,
    gp_padu = 32781, gp_padd = 32782, gp_padl = 32783, gp_padr = 32784,
    gp_axislh = 32785, gp_axislv = 32786, gp_axisrh = 32787, gp_axisrv = 32788,
};
constexpr int gamepad_slots = 4;

// --- Reads, for the game (this step's latched state) ---
bool keyboard_check(int key);
bool keyboard_check_pressed(int key);
bool keyboard_check_released(int key);
void keyboard_clear(int key);  // forgets the key's press and release of this step
// Whether the key was pressed in this step while Alt was down, as the press itself tells: a
// quick Alt+F4 can bring Alt down and up again within one step, where Alt never reads held.
bool keyboard_pressed_with_alt(int key);
// Whether keyboard_check_pressed holds for some key (vk_anykey and up) in this step.
bool keyboard_some_pressed();
int keyboard_lastkey();
// The typed text; the game may read, empty and cut it.
std::string& keyboard_string();

bool mouse_check_button(int button);
bool mouse_check_button_pressed(int button);
bool mouse_check_button_released(int button);
bool mouse_wheel_up();    // rolled away from the user during this step
bool mouse_wheel_down();  // rolled toward the user during this step
double window_mouse_get_x();  // pointer in window pixels
double window_mouse_get_y();

int gamepad_get_device_count();
bool gamepad_is_connected(int pad);
bool gamepad_button_check(int pad, int button);
bool gamepad_button_check_pressed(int pad, int button);
bool gamepad_button_check_released(int pad, int button);
double gamepad_axis_value(int pad, int axis);  // -1 .. 1, vertical axes grow downward

// The legacy joystick queries: there is no joystick on this platform (pads are gamepads).
bool joystick_exists(int id);
double joystick_xpos(int id);
double joystick_ypos(int id);
bool joystick_check_button(int id, int button);

// The rectangle [left, top, right, bottom] of the drawn picture inside the window, in window
// pixels. Headless: [0, 0, 240, 160].
struct AppRect { double left = 0, top = 0, right = 240, bottom = 160; };
AppRect application_get_position();

// --- Feeding, for backends ---
// Side-specific codes for shift, control and alt. Alt counts as down for a press when the
// backend says so (its event's own modifier state), or else when an alt key is down here.
void devices_key(int key, bool down);
void devices_key(int key, bool down, bool alt_held);
void devices_text(const std::string& utf8);
void devices_backspace();
void devices_mouse_move(double window_x, double window_y);
void devices_mouse_button(int button, bool down);
void devices_mouse_wheel(int up_steps, int down_steps);
void devices_pad_connected(int pad, bool connected);
void devices_pad_button(int pad, int button, bool down);
void devices_pad_axis(int pad, int axis, double value);
void devices_set_application_position(AppRect rect);
// Whether a key, mouse button or pad button went down or up since the last latch. A step
// shows one change of each: a backend keeps a second one for the next step, since a tap and
// a press after it latched in one step would read as one press.
bool devices_key_changed(int key);
bool devices_mouse_changed(int button);
bool devices_pad_changed(int pad, int button);

// Start of a step: take every event since the last latch into this step's state.
void devices_latch();
// Everything released and forgotten (tests).
void devices_reset();
// Game restart: the typed text and this step's presses and releases are forgotten; what the
// player still holds stays held and connected pads stay connected, since no new event will
// tell of them.
void devices_restart();

}  // namespace rt
