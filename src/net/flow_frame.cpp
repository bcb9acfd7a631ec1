// A lock-step frame as a machine of a match plays it. The core plays the inputs; between its
// two halves the network does its part: a machine dropped for diverging loses its link (closed
// without a leaving notice, since it no longer plays with us), and the states this machine's
// players polled in the frame go to every peer, which play them in frame F + delay.
#include <cstddef>
#include <vector>

#include "input/trace.h"
#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "lockstep/state.h"
#include "net/drivers.h"
#include "net/let_go.h"
#include "net/link.h"
#include "net/lists.h"
#include "net/net.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

// A machine can be in the slots without a link of ours (it left the link list first, or it
// never had one): its players still left, there is just no link to close. Its link stays open
// a while, untold: the machine may still lack frames we sent before, and needs them to play
// up to the frame where it sees the divergence for itself; without them it would wait for ever.
void close_link(double uid) {
    if (const dp_link_ref link = dp_link_list_findUID(g_dp_net_current_list, uid)) {
        dp_net_let_go_quietly(link);
    }
}

// Message 42: the state a local player polled this frame, to every peer.
void send_local_states() {
    const size_t n = g_dp_player_list.size();
    for (size_t i = 0; i < n; ++i) {
        const double slot = static_cast<double>(i);
        if (!dp_player_is_local(slot)) continue;
        const dp_player_ref p = dp_player_at(slot);
        // The online start keeps the delay at 1 or more, so the new state is still queued.
        if (p->stateQueue.empty()) continue;
        dp_net_packet__state_write(g_dp_out, static_cast<int>(i), *p->stateQueue.back());
        const int count = dp_net_current_send(g_dp_out, rt::buffer_tell(g_dp_out));
        if (rt::truthy(g_dp_debug_frames)) {
            trace("Sent state for f" + rt::string(g_dp_current_frame + g_dp_flow_delay) + " to " +
                  rt::string(count) + " players.");
        }
    }
}

}  // namespace

void dp_flow_update() {
    if (dp_flow_pace()) dp_flow_next();
}

void dp_flow_next() {
    for (const double uid : dp_flow_play()) close_link(uid);
    if (g_dp_net_is_online) send_local_states();
    dp_flow_finish();
}
