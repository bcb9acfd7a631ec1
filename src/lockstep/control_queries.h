// The game reads its players' controls through these queries rather than from the devices.
// In a match they answer from the input states of the slot's player, the same on every peer
// ("previous" is the lock-step frame before); outside a match only slot 0 answers, from this
// machine's live input polled once per room step with the default bindings ("previous" is the
// room step before). An empty slot, any other slot outside a match and an unknown id answer 0.
//
// They sit in the lock-step core, above the input module, because they answer from the core's
// records: the slot's player and its input states, and the live states of the time between
// matches (g_dp_input_async0 and g_dp_input_async1, lockstep/globals.h).
#pragma once

#include <memory>

struct dp_state;

// A control's value in a state, by id, through its family's tables (input/controls.h): 0 for
// an id the family lacks (a warning line while g_dp_debug_warnings is on) and for a state
// that does not exist yet.
double dp_button_retrieve(const std::shared_ptr<dp_state>& state, double id);
// The axis's value, 0 when its magnitude lies below the dead zone by more than the epsilon.
double dp_axis_retrieve(const std::shared_ptr<dp_state>& state, double id);
double dp_pos_retrieve(const std::shared_ptr<dp_state>& state, double id);

// Current and previous values, and the "_async" twins that read the local polls (in a match:
// the latest poll before the input delay, which the plain queries see only when it is played).
double dp_button_check(double slot, double id);
double dp_button_previous(double slot, double id);
double dp_button_check_async(double slot, double id);
double dp_button_previous_async(double slot, double id);
double dp_axis_value(double slot, double id);
double dp_axis_previous(double slot, double id);
double dp_axis_value_async(double slot, double id);
double dp_axis_previous_async(double slot, double id);
double dp_pos_value(double slot, double id);
double dp_pos_previous(double slot, double id);
double dp_pos_value_async(double slot, double id);
double dp_pos_previous_async(double slot, double id);

// 1 in the frame (room step outside a match) in which the button went down, or up.
double dp_button_pressed(double slot, double id);
double dp_button_released(double slot, double id);
double dp_button_pressed_async(double slot, double id);
double dp_button_released_async(double slot, double id);

// The menus' button query: in a match the player of the lowest occupied slot, else slot 0.
double dp_mbutton_pressed(double id);

// Once per room step, from the library's per-step driver: outside a match the live state of
// the step before moves to g_dp_input_async0 and a new one is polled into g_dp_input_async1;
// in every step the wheel's movement is summed for the next latch.
void dp_input_update();
