#include "net/host_gone.h"

#include <string>

#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "lockstep/player_leave.h"
#include "net/link.h"
#include "net/match.h"
#include "net/protocol.h"

namespace {

// The host that left while a match ran; its session ends once its players are gone.
struct Gone {
    bool pending = false;
    double uid = 0;
    std::string url;
    double port = -1;
};
Gone g_gone;

}  // namespace

void dp_net_host_leaving(const std::shared_ptr<dp_link>& server) {
    if (!g_dp_flow_is_active) {
        g_gone = {};
        dp_session_end(dp_net_host_left_key, server->url, server->port);
        return;
    }
    g_gone = Gone{true, server->uid, server->url, server->port};
}

void dp_net_host_ended_match(const std::shared_ptr<dp_link>& server) {
    if (dp_funcValid(g_dp_flow_on_end)) {
        dp_flow_closeInner();
        return;
    }
    g_gone = {};
    dp_session_end(dp_net_error_key(dp_error_dropped_by_host), server->url, server->port);
}

void dp_net_host_gone_update() {
    if (!g_gone.pending) return;
    // This machine left the match first (it played the host's Back at the same frame), or it
    // is another lobby's by now: nothing is left to end.
    if (!g_dp_lobby_isActive || g_dp_net_is_server) {
        g_gone = {};
        return;
    }
    if (g_dp_flow_is_active && dp_player_is_leaving(g_gone.uid)) return;
    const Gone gone = g_gone;
    g_gone = {};
    dp_session_end(dp_net_host_left_key, gone.url, gone.port);
}
