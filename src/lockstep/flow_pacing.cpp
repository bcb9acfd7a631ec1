// Frame pacing. During a match the room runs g_dp_frequency steps per lock-step frame; a frame
// advances once its steps have passed and every remote input for it has arrived. Steps that
// took longer than their share of a second count extra (the catch-up), so a slow machine does
// not fall further and further behind its peers.
#include <algorithm>
#include <cmath>

#include "lockstep/flow.h"
#include "lockstep/flow_globals.h"
#include "lockstep/globals.h"
#include "lockstep/player_leave.h"
#include "lockstep/queries.h"
#include "runtime/real.h"
#include "runtime/room.h"

bool dp_flow_pace() {
    g_dp_flow_f_wait += 1;
    const double threshold = g_dp_frequency / g_dp_time_scale;
    const double eps = rt::math_get_epsilon();
    if (g_dp_flow_f_wait - threshold + eps >= -eps) {
        // Without every input the game stays frozen and f_wait keeps climbing; a machine that
        // is gone leaves at the frame its inputs run out, so the wait ends either way.
        dp_flow_apply_departures();
        if (!dp_flow_canAdvance()) return false;
        g_dp_flow_f_wait = 0;
        g_dp_flow_f_wait_time = dp_getTimer();
        return true;
    }
    if (rt::eq(g_dp_flow_f_wait, 1)) {
        // The first step after an advance: count the steps the time since then is worth (this
        // step included), keep the whole milliseconds left over for the next frame, and freeze.
        const double t = dp_getTimer() - g_dp_flow_f_wait_time - g_dp_flow_f_wait_deficit;
        if (rt::room_speed > 0) {
            const double step_ms = 1000 / rt::room_speed;
            const double v = std::floor(t / step_ms);
            g_dp_flow_f_wait_deficit = std::floor(std::max(0.0, rt::fmod(t, step_ms)));
            g_dp_flow_f_wait += v;
        } else {
            // A room without a speed has no step length to catch up by.
            g_dp_flow_f_wait_deficit = 0;
        }
        dp_flow_deactivateGame();
    }
    return false;
}

bool dp_flow_canAdvance() {
    if (!dp_get_is_online()) return true;
    // Local players need no queued state: theirs is polled during the advance itself.
    dp__Player_ActivePlayerIterator it;
    dp__Player_ActivePlayerIterator_new(it, g_dp_player_list);
    while (dp__Player_ActivePlayerIterator_next(it)) {
        const dp_player& p = *it.current;
        if (!rt::eq(p.uid, g_dp_local_uid) && p.stateQueue.empty()) return false;
    }
    return true;
}

// Only the pacing restarts: the library clock itself (dp_getTimer, current_time less
// g_dp_timeOffset) runs on untouched. The link layer keeps its time stamps and time-outs on
// that clock across the start and end of a match, so moving its base here would make every
// stamp taken before a start lie in the future.
void dp_flow_reset() {
    g_dp_flow_f_wait = 0;
    g_dp_flow_f_wait_time = dp_getTimer();
    g_dp_flow_f_wait_deficit = 0;
}

void dp_flow_globals_reset() {
    g_dp_flow_f_wait = 0;
    g_dp_flow_f_wait_time = 0;
    g_dp_flow_f_wait_deficit = 0;
    g_dp_flow_host = rt::noone;
}
