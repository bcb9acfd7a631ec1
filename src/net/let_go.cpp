#include "net/let_go.h"

#include <algorithm>

#include "lockstep/globals.h"
#include "net/link.h"
#include "net/link_io.h"
#include "net/lists.h"
#include "net/messages.h"
#include "net/net.h"
#include "net/protocol.h"
#include "runtime/buffer.h"

void dp_net_let_go(const dp_link_ref& link) {
    if (!link->destroyed) {
        const auto& current = g_dp_net_current_list;
        if (g_dp_flow_is_active && std::find(current.begin(), current.end(), link) != current.end()) {
            dp_net_packet__code(g_dp_out, msg_flow_end);
            dp_link_send(link, g_dp_out, rt::buffer_tell(g_dp_out));
        }
        dp_net_packet__error(g_dp_out, dp_error_dropped_by_host);
        dp_link_send(link, g_dp_out, rt::buffer_tell(g_dp_out));
    }
    // A waiting link leaves the admission queue as it is destroyed; a current one its list.
    dp_net_current_remove(link);
}
