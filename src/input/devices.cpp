#include "input/devices.h"

#include "input/globals.h"
#include "runtime/devices.h"
#include "runtime/real.h"

namespace {

bool on(double flag) {
    return rt::truthy(flag);
}

// A number truncated toward zero, or -1 when it is no whole number in 0 .. hi.
int whole(double x, int hi) {
    if (!(x > -1 && x < hi + 1)) return -1;  // also refuses NaN
    return static_cast<int>(x);
}

// The platform's pad slot for a pad number; -1 reads as no pad.
int pad_slot(double pad) {
    return whole(pad, 1 << 20);
}

constexpr int kButtonConst[10] = {
    rt::gp_face1,      rt::gp_face2,     rt::gp_face3,      rt::gp_face4,  rt::gp_shoulderr,
    rt::gp_shoulderrb, rt::gp_shoulderl, rt::gp_shoulderlb, rt::gp_select, rt::gp_start,
};

double held(bool b) {
    return b ? 1 : 0;
}

// Held now, or pressed since the last poll: in this step (the runtime keeps the press for the
// step it came in) or in the steps the latest latch gathered (dp_taps_update), however long it
// was held and whichever step let it go.
bool key_down(int k) {
    return rt::keyboard_check(k) || rt::keyboard_check_pressed(k) ||
           g_dp_input_taps.keys[static_cast<size_t>(k)];
}
bool mouse_down(int b) {
    return rt::mouse_check_button(b) || rt::mouse_check_button_pressed(b) ||
           g_dp_input_taps.mouse[static_cast<size_t>(b)];
}
bool pad_down(int pad, int constant) {
    if (rt::gamepad_button_check(pad, constant) || rt::gamepad_button_check_pressed(pad, constant))
        return true;
    return pad < rt::gamepad_slots && rt::gamepad_is_connected(pad) &&
           g_dp_input_taps
               .pads[static_cast<size_t>(pad)][static_cast<size_t>(constant - rt::gp_face1)];
}

double mouse_held(int button) {
    return on(g_dp_mouse_is_enabled) ? held(mouse_down(button)) : 0;
}

}  // namespace

double dp_keyboard_check(double key) {
    if (!on(g_dp_keyboard_is_enabled)) return 0;
    const int k = whole(key, 255);
    return k < 0 ? 0 : held(key_down(k));
}

double dp_mouse_get_btLeft() {
    return mouse_held(rt::mb_left);
}

double dp_mouse_get_btMiddle() {
    return mouse_held(rt::mb_middle);
}

double dp_mouse_get_btRight() {
    return mouse_held(rt::mb_right);
}

double dp_gamepad_button(double pad, double button) {
    if (!on(g_dp_gamepad_is_enabled)) return 0;
    const int b = whole(button, 9);
    const int p = pad_slot(pad);
    if (b < 0 || p < 0) return 0;
    return held(pad_down(p, kButtonConst[b]));
}

double dp_gamepad_axis(double pad, double axis) {
    if (!on(g_dp_gamepad_is_enabled)) return 0;
    const int a = whole(axis, 5);
    const int p = pad_slot(pad);
    if (a < 0 || p < 0) return 0;
    switch (a) {
        case 0:
            return rt::gamepad_axis_value(p, rt::gp_axislh);
        case 1:
            return rt::gamepad_axis_value(p, rt::gp_axislv);
        case 2:
            return rt::gamepad_axis_value(p, rt::gp_axisrh);
        case 3:
            return rt::gamepad_axis_value(p, rt::gp_axisrv);
        case 4:
            return held(pad_down(p, rt::gp_padr)) - held(pad_down(p, rt::gp_padl));
        default:
            return held(pad_down(p, rt::gp_padd)) - held(pad_down(p, rt::gp_padu));
    }
}

double dp_gamepad_get_count() {
    return rt::gamepad_get_device_count();
}

bool dp_gamepad_isConnected(double pad) {
    const int p = pad_slot(pad);
    return p >= 0 && rt::gamepad_is_connected(p);
}

void dp_mouse_update() {
    if (!on(g_dp_mouse_is_enabled)) return;
    g_dp_mouse_wheelDeltaNext += held(rt::mouse_wheel_up()) - held(rt::mouse_wheel_down());
}

void dp_mouse_next() {
    if (on(g_dp_mouse_is_enabled)) {
        // The pointer's place within the drawn picture, whatever the window's scale or
        // letterbox. A picture with no size (a minimised window) keeps the last latch.
        const rt::AppRect r = rt::application_get_position();
        const double w = r.right - r.left;
        const double h = r.bottom - r.top;
        if (w > 0 && h > 0) {
            const double x = (rt::window_mouse_get_x() - r.left) / w * g_dp_screen_width;
            const double y = (rt::window_mouse_get_y() - r.top) / h * g_dp_screen_height;
            g_dp_mouse_moved = (rt::ne(x, g_dp_mouse_pos_x) || rt::ne(y, g_dp_mouse_pos_y)) ? 1 : 0;
            g_dp_mouse_pos_x = x;
            g_dp_mouse_pos_y = y;
        } else {
            g_dp_mouse_moved = 0;
        }
        g_dp_mouse_wheelDelta = g_dp_mouse_wheelDeltaNext;
    } else {
        g_dp_mouse_moved = 0;
        g_dp_mouse_wheelDelta = 0;
    }
    g_dp_mouse_wheelDeltaNext = 0;
}

// Every press counts, still held or not: one held into the next step may be let go before
// the poll comes, and one still held when it comes reads down once all the same.
void dp_taps_update() {
    dp_input_taps& t = g_dp_input_tapsNext;
    if (on(g_dp_keyboard_is_enabled) && rt::keyboard_some_pressed()) {
        for (int k = 0; k < 256; ++k) {
            if (rt::keyboard_check_pressed(k)) t.keys.set(static_cast<size_t>(k));
        }
    }
    if (on(g_dp_mouse_is_enabled)) {
        for (int b = rt::mb_left; b <= rt::mb_middle; ++b) {
            if (rt::mouse_check_button_pressed(b)) t.mouse.set(static_cast<size_t>(b));
        }
    }
    if (on(g_dp_gamepad_is_enabled)) {
        for (int p = 0; p < rt::gamepad_slots; ++p) {
            if (!rt::gamepad_is_connected(p)) continue;
            for (int b = 0; b < 16; ++b) {
                if (rt::gamepad_button_check_pressed(p, rt::gp_face1 + b))
                    t.pads[static_cast<size_t>(p)].set(static_cast<size_t>(b));
            }
        }
    }
}

void dp_input_next() {
    dp_mouse_next();
    g_dp_input_taps = g_dp_input_tapsNext;
    g_dp_input_tapsNext = {};
}
