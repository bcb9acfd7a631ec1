// The lobby as one machine sees it, the state message's reader, and the network layer's
// start-up with the handlers of the links' roles: a current link's messages go to the match's
// handlers, a hub's to the hub client, and a stranger's first message to admission.
#include <cmath>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/queries.h"
#include "net/adapter.h"
#include "net/admission.h"
#include "net/codec.h"
#include "net/dispatch.h"
#include "net/hub.h"
#include "net/let_go.h"
#include "net/lobby_online.h"
#include "net/link_io.h"
#include "net/messages.h"
#include "net/net.h"
#include "net/sender_lines.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

// The slot released, to the server or from it.
void write_slot_release(double slot) {
    dp_net_packet__slot_release(g_dp_out, std::trunc(slot));
}

// The link layer hands every whole message of a link to the handler of its role.
void current_handle(const dp_link_ref& link, int buffer) {
    dp_net_current_handle(link, buffer);
}

void pre_handle(const dp_link_ref& link, int buffer) {
    dp_net_preHandle(link, buffer);
}

}  // namespace

void dp_lobby_open() {
    g_dp_lobby_isActive = true;
    if (dp_funcValid(g_dp_lobby_on_start)) g_dp_lobby_on_start();
}

void dp_lobby_close() {
    if (g_dp_net_is_online) {
        dp_net_current_clear(true);
        if (g_dp_hub_is_active) {
            // The lobby's socket is the hub's: it is forgotten here, not closed, and we are
            // back to the hub's list.
            if (g_dp_net_is_server) dp_hub_host_stop();
            g_dp_net_server_link = nullptr;
            g_dp_net_server_socket.reset();
            dp_hub_refresh_entries();
        }
        dp_net_reset();
        dp_player_reset();
        // No peer is left, so this machine no longer plays online (the profile keeps its
        // totals again); on the hub's list it stays online, talking to the hub.
        if (!g_dp_hub_is_active) g_dp_net_is_online = false;
    }
    g_dp_lobby_isActive = false;
    g_dp_lobby_isLocked = false;
    g_dp_local_uid = 0;
}

void dp_lobby_reset() {
    if (g_dp_lobby_isActive) dp_lobby_close();
    g_dp_lobby_autoInputDelayDisabled = false;
}

double dp_lobby_slot_release(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    const bool client = g_dp_net_is_online && !g_dp_net_is_server;
    if (client) {
        if (g_dp_net_server_link) {
            write_slot_release(slot);
            dp_link_send(g_dp_net_server_link, g_dp_out);
        }
        return 0;
    }
    if (!p) return 0;
    dp_player_destroy(*p);
    g_dp_player_list[static_cast<size_t>(std::trunc(slot))] = nullptr;
    if (g_dp_net_is_server) {
        write_slot_release(slot);
        dp_net_current_send(g_dp_out);
    }
    return 0;
}

bool dp_lobby_set_input_delay(double frames) {
    if (g_dp_flow_is_active || !g_dp_net_is_server) return false;
    const double d = rt::clamp(frames, 1, 255);
    if (rt::eq(d, g_dp_flow_delay)) return false;
    dp_lobby_input_delay_announce(d);
    g_dp_lobby_autoInputDelayDisabled = true;
    g_dp_flow_delay = d;
    return true;
}

bool dp_net_packet__state_read(const dp_link& link, int buffer, int end) {
    const int size = rt::buffer_get_size(buffer);
    const int stop = end < 0 || end > size ? size : end;
    if (stop - rt::buffer_tell(buffer) < 1) return false;
    const int bytes = stop - rt::buffer_tell(buffer);
    const double slot = rt::buffer_read(buffer, rt::buffer_u8);
    const dp_player_ref p = dp_player_at(slot);
    if (!p || !rt::eq(p->uid, link.uid)) return false;
    if (bytes > dp_net_state_message_max || p->stateQueue.size() >= dp_net_state_queue_max) {
        if (dp_net_line_due(dp_sender_line::state_refused)) {
            trace("Refused a state for P" + rt::string(slot) + ": " + rt::string(bytes) +
                  " bytes, " + rt::string(static_cast<double>(p->stateQueue.size())) +
                  " states queued");
        }
        return false;
    }
    const dp_state_ref s = dp_state_create();
    if (!dp_state_read(*s, buffer, stop)) {
        dp_state_destroy(*s);
        if (dp_net_line_due(dp_sender_line::state_refused)) {
            trace("Refused a malformed state for P" + rt::string(slot));
        }
        return false;
    }
    p->stateQueue.push_back(s);
    if (rt::truthy(g_dp_debug_frames)) {
        trace("Got state for P" + rt::string(slot) + ", now at " +
              rt::string(static_cast<double>(p->stateQueue.size())));
    }
    return true;
}

void dp_net_install() {
    // A game restart closes every socket of the runtime, the host's among them; the links
    // that used them are let go, and the hub's list with them.
    static bool registered = false;
    if (!registered) {
        registered = true;
        rt::on_game_restart([] {
            g_dp_net_server_socket.reset();
            g_dp_net_current_list.clear();
            g_dp_net_queue_list.clear();
            g_dp_hub_link = nullptr;
            g_dp_hub_is_active = false;
            dp_hub_init();
        });
    }
    dp_net_init();
    dp_hub_init();
    g_dp_link_handlers[g_dp_link_CTR_CURRENT] = current_handle;
    g_dp_link_handlers[g_dp_link_CTR_PRE] = pre_handle;
    g_dp_link_handlers[g_dp_link_CTR_HUB] = dp_hub_handle;
    g_dp_link_handlers[g_dp_link_CTR_LET_GO] = dp_net_let_go_handle;
}
