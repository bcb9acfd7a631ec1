/*
 * Answers control reads in two steps: choose an input state, then look the id up in it. The slot
 * reads hand query a player field for use in a match, a live state for use outside one, and the
 * retrieve function for their kind of control. The pressed and released queries compare a current
 * read with its matching previous read. Outside a match the answers are as fresh as the last
 * dp_input_update, which fills the two live states.
 */
#include "lockstep/control_queries.h"

#include "input/devices.h"
#include "input/family.h"
#include "input/globals.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "lockstep/state.h"
#include "runtime/real.h"

namespace {

using State = std::shared_ptr<dp_state>;
using Field = State dp_player::*;
using Retrieve = double (*)(const State&, double);

// The match flag decides the source: field is ignored outside a match, live is ignored inside one.
// A null state is passed on as it is, because the retrieve functions accept it.
double query(double slot, double id, Field field, const State& live, Retrieve retrieve) {
    if (rt::truthy(g_dp_flow_is_active)) {
        const dp_player_ref p = dp_player_at(slot);
        if (!p) return 0;
        // A state not yet made (the previous one before the first frame) reads 0.
        return retrieve((*p).*field, id);
    }
    // Slots are doubles, so slot 0 is matched within the epsilon. Slot 1 falls through to 0
    // without a lookup.
    if (rt::abs(slot) <= rt::math_get_epsilon()) return retrieve(live, id);
    return 0;
}

// The previous read is made only when the button is down now: now 1 and before 0 gives 1, a held
// button gives 0.
double pressed(double now, double slot, double id, double (*previous)(double, double)) {
    if (!rt::truthy(now)) return 0;
    return rt::truthy(previous(slot, id)) ? 0 : 1;
}

// With the button up, the previous value itself is the answer, so an empty slot, reading 0 both
// times, gives 0.
double released(double now, double slot, double id, double (*previous)(double, double)) {
    if (rt::truthy(now)) return 0;
    return previous(slot, id);
}

}  // namespace

double dp_button_retrieve(const std::shared_ptr<dp_state>& state, double id) {
    const double* v = dp_control_cell(dp_button_family(), state ? &state->buttons : nullptr, id);
    return v ? *v : 0;
}

double dp_axis_retrieve(const std::shared_ptr<dp_state>& state, double id) {
    int i = -1;
    const double* v = dp_control_cell(dp_axis_family(), state ? &state->axes : nullptr, id, &i);
    if (!v) return 0;
    // The index is used only after the null check, since its start value of -1 would become a huge
    // subscript.
    const double deadzone = g_dp_axis_deadzones[static_cast<std::size_t>(i)];
    // Not rescaled: with the dead zone 0.5 a stored 0.6 reads 0.6.
    if (rt::abs(*v) - deadzone < -rt::math_get_epsilon()) return 0;
    // The sign is kept: with a dead zone of 0.25, a stored -0.3 reads -0.3 and a stored 0.1 reads
    // 0.
    return *v;
}

double dp_pos_retrieve(const std::shared_ptr<dp_state>& state, double id) {
    const double* v = dp_control_cell(dp_pos_family(), state ? &state->positions : nullptr, id);
    return v ? *v : 0;
}

double dp_button_check(double slot, double id) {
    return query(slot, id, &dp_player::currentState, g_dp_input_async1, dp_button_retrieve);
}
double dp_button_previous(double slot, double id) {
    return query(slot, id, &dp_player::previousState, g_dp_input_async0, dp_button_retrieve);
}
double dp_button_check_async(double slot, double id) {
    return query(slot, id, &dp_player::polled, g_dp_input_async1, dp_button_retrieve);
}
double dp_button_previous_async(double slot, double id) {
    return query(slot, id, &dp_player::polledPrevious, g_dp_input_async0, dp_button_retrieve);
}

double dp_axis_value(double slot, double id) {
    return query(slot, id, &dp_player::currentState, g_dp_input_async1, dp_axis_retrieve);
}
double dp_axis_previous(double slot, double id) {
    return query(slot, id, &dp_player::previousState, g_dp_input_async0, dp_axis_retrieve);
}
double dp_axis_value_async(double slot, double id) {
    return query(slot, id, &dp_player::polled, g_dp_input_async1, dp_axis_retrieve);
}
double dp_axis_previous_async(double slot, double id) {
    return query(slot, id, &dp_player::polledPrevious, g_dp_input_async0, dp_axis_retrieve);
}

double dp_pos_value(double slot, double id) {
    return query(slot, id, &dp_player::currentState, g_dp_input_async1, dp_pos_retrieve);
}
double dp_pos_previous(double slot, double id) {
    return query(slot, id, &dp_player::previousState, g_dp_input_async0, dp_pos_retrieve);
}
double dp_pos_value_async(double slot, double id) {
    return query(slot, id, &dp_player::polled, g_dp_input_async1, dp_pos_retrieve);
}
double dp_pos_previous_async(double slot, double id) {
    return query(slot, id, &dp_player::polledPrevious, g_dp_input_async0, dp_pos_retrieve);
}

double dp_button_pressed(double slot, double id) {
    return pressed(dp_button_check(slot, id), slot, id, dp_button_previous);
}
double dp_button_released(double slot, double id) {
    return released(dp_button_check(slot, id), slot, id, dp_button_previous);
}
// Both reads come from the local polls, so with an input delay of 3 a press polled in frame F
// shows here about three frames before dp_button_pressed reports it.
double dp_button_pressed_async(double slot, double id) {
    return pressed(dp_button_check_async(slot, id), slot, id, dp_button_previous_async);
}
double dp_button_released_async(double slot, double id) {
    return released(dp_button_check_async(slot, id), slot, id, dp_button_previous_async);
}

double dp_mbutton_pressed(double id) {
    const double slot = rt::truthy(dp_get_is_playing()) ? dp_player_find_active() : 0;
    return dp_button_pressed(slot, id);
}

void dp_input_update() {
    if (!g_dp_input_async0) {
        g_dp_input_async0 = dp_state_create();
        g_dp_input_async1 = dp_state_create();
    }
    if (!rt::truthy(g_dp_flow_is_active)) {
        // The copy must come before the poll: the other way round, both states would be equal and
        // no press or release would ever show.
        dp_state_setTo(*g_dp_input_async0, *g_dp_input_async1, false);
        dp_state_poll(*g_dp_input_async1);
    } else {
        // A match polls once a frame: a press that comes and goes in a step between two polls
        // is kept for the next.
        dp_taps_update();
    }
    dp_mouse_update();
}
