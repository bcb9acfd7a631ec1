// The library's only contact with the input devices: keyboard, mouse and gamepads, each behind
// its switch (g_dp_*_is_enabled), and the mouse latch that fixes the pointer's place and the
// wheel's movement once per lock-step frame (once per room step outside a match).
#pragma once

// Every button read gives 1 or 0; a device whose switch is off reads 0. Key, button and axis
// numbers are truncated toward zero. A button reads 1 while it is held, and also at the first
// poll after a press, however soon it was let go (within one step outside a match; in a match,
// whose polls come once a frame, in any step since the last poll).
double dp_keyboard_check(double key);
double dp_mouse_get_btLeft();
double dp_mouse_get_btMiddle();
double dp_mouse_get_btRight();
// Buttons 0..3 face, 4 right shoulder, 5 right trigger, 6 left shoulder, 7 left trigger,
// 8 select, 9 start; other numbers read 0.
double dp_gamepad_button(double pad, double button);
// Axes 0..3 the sticks (left h, left v, right h, right v), 4 the dpad horizontal (right minus
// left), 5 the dpad vertical (down minus up); other numbers read 0.
double dp_gamepad_axis(double pad, double axis);
double dp_gamepad_get_count();
bool dp_gamepad_isConnected(double pad);

// Once per room step: adds the step's wheel movement (up positive) to the running sum.
void dp_mouse_update();
// Takes the latch: the pointer's place within the drawn picture, scaled to the screen size
// g_dp_screen_width x g_dp_screen_height, and the wheel movement summed since the last latch.
void dp_mouse_next();
// Once per room step of a match: gathers the presses of the step, for the next frame's poll.
void dp_taps_update();
// The library's per-frame input hook: takes the mouse latch and the gathered presses.
void dp_input_next();
