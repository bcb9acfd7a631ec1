// The start and the end of the frame flow. Every peer starts with the same input delay, so the
// states polled in frame F are played in frame F + delay everywhere.
#include "input/trace.h"
#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/player_leave.h"
#include "runtime/debug.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/strings.h"

namespace {

// Online, a frame sends the state its local players polled in it, which must still be in their
// queues after the frame has played one: a delay of 0 would send nothing (or a stale state) and
// the peers would wait for ever. Every peer gets the same delay from the lobby, so every peer
// raises a 0 alike.
double start_delay() {
    double delay = g_dp_flow_delay;
    if (g_dp_net_is_online && !(delay >= 1)) {
        if (rt::truthy(g_dp_debug_warnings)) {
            trace("Input delay " + rt::string(delay) + " is too small to play online; using 1.");
        }
        delay = 1;
        g_dp_flow_delay = 1;
    }
    return delay;
}

}  // namespace

void dp_flow_start() {
    const double delay = start_delay();
    dp_player_leave_clear();

    dp__Player_ActivePlayerIterator it;
    dp__Player_ActivePlayerIterator_new(it, g_dp_player_list);
    while (dp__Player_ActivePlayerIterator_next(it)) {
        dp_player& p = *it.current;
        if (p.polled) dp_state_clear(*p.polled);
        if (p.polledPrevious) dp_state_clear(*p.polledPrevious);
        dp_player_destroyStates(p);
        for (double k = 0; k < delay; ++k) p.stateQueue.push_back(dp_state_create());
        p.currentState = dp_state_create();
        p.viewed = rt::eq(p.uid, g_dp_local_uid);
    }

    dp_flow_reset();
    g_dp_current_frame = 0;
    g_dp_current_time = 0;
    g_dp_flow_is_active = true;
    if (rt::truthy(g_dp_debug_state)) trace("Flow start!");
    if (dp_funcValid(g_dp_flow_on_start)) {
        g_dp_flow_on_start();
    } else {
        rt::room_goto_next();
    }
}

bool dp_flow_closeInner() {
    dp_flow_activateGame();
    dp_flow_reset();
    if (rt::truthy(g_dp_debug_state)) trace("Flow end!");
    if (dp_funcValid(g_dp_flow_on_end)) {
        g_dp_flow_on_end();
    } else {
        rt::show_error("Flow.onEnd must be set.", false);
    }
    g_dp_flow_is_active = false;
    return true;
}
