#include "runtime/devices.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>

#include "runtime/strings.h"

namespace rt {

namespace {

constexpr int kKeys = 256;
constexpr int kButtons = 4;
constexpr int kPadButtons = 16;  // gp_face1 .. gp_padr
constexpr int kPadAxes = 4;

// Raw state as the backend reports it, plus the transitions seen since the last latch.
struct Edges {
    bool down = false;       // raw state now
    bool went_down = false;  // since the last latch
    bool went_up = false;
    bool went_down_with_alt = false;  // some press since the last latch came with Alt down
};

struct Latched {
    bool held = false, pressed = false, released = false;
    bool pressed_with_alt = false;
};

void latch_one(Edges& raw, Latched& out) {
    const bool was = out.held;
    out.held = raw.down;
    out.pressed = (raw.down && !was) || raw.went_down;
    out.released = (!raw.down && was) || raw.went_up;
    out.pressed_with_alt = out.pressed && raw.went_down_with_alt;
    raw.went_down = raw.went_up = raw.went_down_with_alt = false;
}

bool changed(const Edges& e) { return e.went_down || e.went_up; }

void press(Edges& e, bool down) {
    if (down == e.down) return;  // auto-repeat makes no press or release
    e.down = down;
    (down ? e.went_down : e.went_up) = true;
}

struct Pad {
    bool connected = false;
    std::array<Edges, kPadButtons> raw{};
    std::array<Latched, kPadButtons> now{};
    std::array<double, kPadAxes> axis{};
};

struct State {
    State() { keys[vk_nokey].held = true; }  // at rest no key is held
    std::array<Edges, kKeys> keys_raw{};
    std::array<Latched, kKeys> keys{};
    // Shift, control and alt as reported on their own (a backend without sides), beside what
    // the game reads of them, which also follows the left and right keys.
    std::array<Latched, 3> both_own{};
    // No key went down or up since the last latch, which pressed and released nothing: until
    // one does, a latch would leave every key as it is. Most steps nobody touches a key.
    bool keys_at_rest = false;
    int lastkey = 0;
    std::string pending;    // text and backspaces in arrival order: '\b' marks a backspace
    std::string keyboard_string;

    std::array<Edges, kButtons> mouse_raw{};
    std::array<Latched, kButtons> mouse{};
    double mouse_x = 0, mouse_y = 0;
    int wheel_up_raw = 0, wheel_down_raw = 0;
    bool wheel_up = false, wheel_down = false;

    std::array<Pad, gamepad_slots> pads{};
    AppRect app{};
};

State g;

bool key_in_range(int key) { return key >= 0 && key < kKeys; }

int pad_button_slot(int button) {
    const int slot = button - gp_face1;
    return slot >= 0 && slot < kPadButtons ? slot : -1;
}

// The both-side codes and the two pseudo-keys follow from the single keys. A both-side key is
// one key for the game: pressed when it comes to be held, released when it stops, and both
// when a side was tapped within the step; a second side joining presses nothing.
void derive_keys() {
    auto either = [](int slot, int both, int l, int r) {
        Latched& b = g.keys[both];
        const Latched& own = g.both_own[slot];
        const Latched& a = g.keys[l];
        const Latched& c = g.keys[r];
        const bool was = b.held;
        const bool held = own.held || a.held || c.held;
        const bool tapped = !was && !held && (own.pressed || a.pressed || c.pressed);
        b = {held, (held && !was) || tapped, (!held && was) || tapped};
    };
    either(0, vk_shift, vk_lshift, vk_rshift);
    either(1, vk_control, vk_lcontrol, vk_rcontrol);
    either(2, vk_alt, vk_lalt, vk_ralt);

    bool any = false, any_pressed = false, any_released = false;
    for (int k = 2; k < kKeys; ++k) {
        any = any || g.keys[k].held;
        any_pressed = any_pressed || g.keys[k].pressed;
        any_released = any_released || g.keys[k].released;
    }
    const bool any_was = g.keys[vk_anykey].held;
    g.keys[vk_anykey] = {any, any_pressed || (any && !any_was), any_released};
    const bool none_was = g.keys[vk_nokey].held;
    g.keys[vk_nokey] = {!any, !any && !none_was, any && none_was};
}

}  // namespace

bool keyboard_check(int key) { return key_in_range(key) && g.keys[key].held; }
bool keyboard_check_pressed(int key) { return key_in_range(key) && g.keys[key].pressed; }
bool keyboard_check_released(int key) { return key_in_range(key) && g.keys[key].released; }
bool keyboard_pressed_with_alt(int key) {
    return key_in_range(key) && g.keys[key].pressed_with_alt;
}
bool keyboard_some_pressed() {
    if (g.keys_at_rest) return false;  // keyboard_clear only takes presses away
    for (int k = vk_anykey; k < kKeys; ++k) {
        if (g.keys[k].pressed) return true;
    }
    return false;
}
void keyboard_clear(int key) {
    if (!key_in_range(key)) return;
    g.keys[key].pressed = g.keys[key].released = g.keys[key].pressed_with_alt = false;
}
int keyboard_lastkey() { return g.lastkey; }
std::string& keyboard_string() { return g.keyboard_string; }

bool mouse_check_button(int b) { return b > 0 && b < kButtons && g.mouse[b].held; }
bool mouse_check_button_pressed(int b) { return b > 0 && b < kButtons && g.mouse[b].pressed; }
bool mouse_check_button_released(int b) { return b > 0 && b < kButtons && g.mouse[b].released; }
bool mouse_wheel_up() { return g.wheel_up; }
bool mouse_wheel_down() { return g.wheel_down; }
double window_mouse_get_x() { return g.mouse_x; }
double window_mouse_get_y() { return g.mouse_y; }

int gamepad_get_device_count() { return gamepad_slots; }
bool gamepad_is_connected(int pad) {
    return pad >= 0 && pad < gamepad_slots && g.pads[pad].connected;
}
bool gamepad_button_check(int pad, int button) {
    const int s = pad_button_slot(button);
    return s >= 0 && gamepad_is_connected(pad) && g.pads[pad].now[s].held;
}
bool gamepad_button_check_pressed(int pad, int button) {
    const int s = pad_button_slot(button);
    return s >= 0 && gamepad_is_connected(pad) && g.pads[pad].now[s].pressed;
}
bool gamepad_button_check_released(int pad, int button) {
    const int s = pad_button_slot(button);
    return s >= 0 && gamepad_is_connected(pad) && g.pads[pad].now[s].released;
}
double gamepad_axis_value(int pad, int axis) {
    const int a = axis - gp_axislh;
    if (a < 0 || a >= kPadAxes || !gamepad_is_connected(pad)) return 0;
    return g.pads[pad].axis[a];
}

bool joystick_exists(int) { return false; }
double joystick_xpos(int) { return 0; }
double joystick_ypos(int) { return 0; }
bool joystick_check_button(int, int) { return false; }

AppRect application_get_position() { return g.app; }

void devices_key(int key, bool down) {
    const auto alt_down = [](int k) { return g.keys_raw[k].down; };
    devices_key(key, down, alt_down(vk_alt) || alt_down(vk_lalt) || alt_down(vk_ralt));
}
void devices_key(int key, bool down, bool alt_held) {
    if (!key_in_range(key) || key < 2) return;
    Edges& e = g.keys_raw[key];
    if (down && !e.down && alt_held) e.went_down_with_alt = true;
    press(e, down);
    g.keys_at_rest = false;
    if (down) g.lastkey = key;
}
void devices_text(const std::string& utf8) { g.pending += utf8; }
void devices_backspace() { g.pending += '\b'; }
void devices_mouse_move(double x, double y) {
    g.mouse_x = x;
    g.mouse_y = y;
}
void devices_mouse_button(int button, bool down) {
    if (button > 0 && button < kButtons) press(g.mouse_raw[button], down);
}
void devices_mouse_wheel(int up_steps, int down_steps) {
    g.wheel_up_raw += up_steps;
    g.wheel_down_raw += down_steps;
}
void devices_pad_connected(int pad, bool connected) {
    if (pad < 0 || pad >= gamepad_slots) return;
    g.pads[pad] = Pad{};
    g.pads[pad].connected = connected;
}
void devices_pad_button(int pad, int button, bool down) {
    const int s = pad_button_slot(button);
    if (s >= 0 && pad >= 0 && pad < gamepad_slots) press(g.pads[pad].raw[s], down);
}
void devices_pad_axis(int pad, int axis, double value) {
    const int a = axis - gp_axislh;
    if (a < 0 || a >= kPadAxes || pad < 0 || pad >= gamepad_slots) return;
    if (!std::isfinite(value)) value = 0;
    g.pads[pad].axis[a] = value < -1 ? -1 : (value > 1 ? 1 : value);
}
void devices_set_application_position(AppRect rect) { g.app = rect; }

bool devices_key_changed(int key) { return key_in_range(key) && changed(g.keys_raw[key]); }
bool devices_mouse_changed(int button) {
    return button > 0 && button < kButtons && changed(g.mouse_raw[button]);
}
bool devices_pad_changed(int pad, int button) {
    const int s = pad_button_slot(button);
    return s >= 0 && pad >= 0 && pad < gamepad_slots && changed(g.pads[pad].raw[s]);
}

namespace {

bool is_both_side(int k) { return k == vk_shift || k == vk_control || k == vk_alt; }
// Keys whose state derive_keys() makes from the others; a latch of their own would lose what
// they held in the last step.
bool is_derived(int k) { return k == vk_nokey || k == vk_anykey || is_both_side(k); }

void latch_keys() {
    for (int k = 0; k < kKeys; ++k) {
        if (!is_derived(k)) latch_one(g.keys_raw[k], g.keys[k]);
    }
    for (int i = 0; i < 3; ++i) latch_one(g.keys_raw[vk_shift + i], g.both_own[i]);
}

}  // namespace

void devices_latch() {
    if (!g.keys_at_rest) {
        latch_keys();
        derive_keys();
        auto quiet = [](const Latched& k) { return !k.pressed && !k.released; };
        g.keys_at_rest = std::all_of(g.keys.begin(), g.keys.end(), quiet) &&
                         std::all_of(g.both_own.begin(), g.both_own.end(), quiet);
    }
    for (int b = 0; b < kButtons; ++b) latch_one(g.mouse_raw[b], g.mouse[b]);
    g.wheel_up = g.wheel_up_raw > 0;
    g.wheel_down = g.wheel_down_raw > 0;
    g.wheel_up_raw = g.wheel_down_raw = 0;
    for (Pad& p : g.pads) {
        for (int b = 0; b < kPadButtons; ++b) latch_one(p.raw[b], p.now[b]);
    }
    // Typed text and backspaces, in the order they came.
    for (char c : g.pending) {
        if (c == '\b') {
            const int n = string_length(g.keyboard_string);
            if (n > 0) g.keyboard_string = string_copy(g.keyboard_string, 1, n - 1);
        } else {
            g.keyboard_string += c;
        }
    }
    g.pending.clear();
}

void devices_reset() {
    const AppRect app = g.app;
    g = State{};
    g.app = app;
}

void devices_restart() {
    auto settle = [](Edges& raw, Latched& now) {
        raw.went_down = raw.went_up = raw.went_down_with_alt = false;
        now = {raw.down, false, false};
    };
    for (int k = 0; k < kKeys; ++k) {
        if (!is_derived(k)) settle(g.keys_raw[k], g.keys[k]);
    }
    for (int i = 0; i < 3; ++i) settle(g.keys_raw[vk_shift + i], g.both_own[i]);
    derive_keys();
    for (Latched& k : g.keys) k.pressed = k.released = k.pressed_with_alt = false;
    for (int b = 0; b < kButtons; ++b) settle(g.mouse_raw[b], g.mouse[b]);
    g.wheel_up_raw = g.wheel_down_raw = 0;
    g.wheel_up = g.wheel_down = false;
    for (Pad& p : g.pads) {
        for (int b = 0; b < kPadButtons; ++b) settle(p.raw[b], p.now[b]);
    }
    g.lastkey = 0;
    g.pending.clear();
    g.keyboard_string.clear();
}

}  // namespace rt
