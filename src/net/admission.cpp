#include "net/admission.h"

#include <cmath>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "net/adapter.h"
#include "net/link_io.h"
#include "net/link_proof.h"
#include "net/hub.h"
#include "net/net.h"
#include "net/sender_lines.h"
#include "net/start.h"
#include "net/trip_time.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/strings.h"

bool dp_net_packet__auth_read(dp_msg_reader& in, dp_auth_request& out) {
    out.game = in.string();
    out.version = in.u32();
    out.password = in.string();
    out.uid = in.s32();
    out.alias = in.alias();
    return in.ok();
}

int dp_net_admission_refusal(const dp_auth_request& r) {
    // A machine admitted while the start request is out would hold up the start for ever (it
    // never got the request) or miss the match's seed: it waits like one joining a match.
    if (g_dp_flow_is_active || dp_net_start_is_pending()) return dp_error_game_in_progress;
    if (r.game != g_dp_game_name) return dp_error_game_mismatch;
    if (!rt::eq(r.version, g_dp_game_version)) return dp_error_version_mismatch;
    if (r.password != g_dp_net_password) return dp_error_password_mismatch;
    return 0;
}

double dp_net_admission_slot() {
    for (size_t i = 0; i < g_dp_player_list.size(); ++i) {
        if (!g_dp_player_list[i]) return static_cast<double>(i);
    }
    return -1;
}

namespace {

bool debug() {
    return rt::truthy(g_dp_debug_state);
}

void send(const dp_link_ref& link) {
    dp_link_send(link, g_dp_out, rt::buffer_tell(g_dp_out));
}

void drop(const dp_link_ref& link) {
    if (!link->destroyed) dp_link_destroy(link, false);
}


// A placeholder the client made when told to wait for this peer (the stream mesh). Over
// datagrams no peer connects to a client: a request naming a uid is a stranger's.
bool identify_peer(const dp_link_ref& link, double uid) {
    if (!g_dp_use_tcp) return false;
    for (size_t i = 0; i < g_dp_net_current_list.size(); ++i) {
        const dp_link_ref placeholder = g_dp_net_current_list[i];
        if (!rt::eq(placeholder->uid, uid) || placeholder->socket) continue;
        link->uid = uid;
        if (debug()) trace("Identified " + dp_link_print(*link));
        dp_link_list_remove(g_dp_net_queue_list, link);
        g_dp_net_current_list[i] = link;
        dp_link_destroy(placeholder, false);
        return true;
    }
    return false;
}

}  // namespace

void dp_net_preHandle(const dp_link_ref& link, int buffer, int end) {
    dp_msg_reader in(buffer, end);
    const int code = static_cast<int>(in.u8());
    bool keep = false;
    if (in.ok() && code == msg_auth) {
        keep = dp_net_queue_handle(link, in);
    } else if (in.ok() && code == msg_probe_reply) {
        dp_hub_probe_reply(*link, buffer);  // the hub client's probe of a listed game
    } else if (dp_net_line_due(dp_sender_line::unknown_first)) {
        trace(rt::string(code) + " is not a known initial packet.");
    }
    if (keep) return;
    if (g_dp_use_tcp && link->socket && g_dp_adapter) {
        dp_net_platformadapter_destroySocket(*g_dp_adapter, *link->socket);
    }
    dp_link_list_remove(g_dp_net_queue_list, link);
    drop(link);
}

bool dp_net_queue_handle(const dp_link_ref& link, dp_msg_reader& in) {
    dp_auth_request r;
    if (!dp_net_packet__auth_read(in, r)) return false;  // not a whole request: no answer
    if (debug() && !rt::eq(r.uid, dp_auth_uid_probe) &&
        dp_net_line_due(dp_sender_line::auth_from)) {
        trace("Auth from " + dp_link_print(*link));
    }
    int error = dp_net_admission_refusal(r);
    double slot = -1;
    if (!error && g_dp_net_is_server) {
        if (rt::eq(r.uid, dp_auth_uid_probe)) {
            dp_net_packet__probe_reply(g_dp_out, dp_player_count_active(), dp_player_count_total());
            send(link);
            return false;
        }
        if (rt::eq(r.uid, dp_auth_uid_join)) {
            slot = dp_net_admission_slot();
            if (slot < 0) error = dp_error_server_full;
        } else {
            error = dp_error_server_full;
        }
    } else if (!error) {
        if (!identify_peer(link, r.uid)) error = dp_error_auth_failure;
    }
    if (error) {
        if (debug() && dp_net_line_due(dp_sender_line::auth_refused)) {
            trace("Can't auth, " + dp_link_print(*link) + ", error " + rt::string(error));
        }
        dp_net_packet__error(g_dp_out, error);
        send(link);
        return false;
    }
    link->alias = r.alias;
    if (!g_dp_net_is_server) {
        dp_net_client_accept(link);
    } else if (g_dp_use_tcp) {
        dp_net_server_admit(link);
        dp_net_server_accept(link, slot);
    } else if (!dp_net_keeps_a_waiting_list()) {
        // A machine of the base protocol alone keeps no waiting list: it seats the joiner at
        // once, and its first trip-time probe comes last, after the slot table and the delay.
        link->uid = dp_uid_create();
        dp_net_packet__auth_ok(g_dp_out, g_dp_local_uid, link->uid);
        send(link);
        dp_net_server_accept(link, slot);
    } else {
        dp_net_server_admit(link);
        dp_net_waiting_add(link);
    }
    return true;
}

void dp_net_server_admit(const dp_link_ref& link) {
    link->uid = dp_uid_create();
    link->probe_time = dp_getTimer();
    if (debug() && dp_net_line_due(dp_sender_line::admitting)) {
        trace("Admitting " + dp_link_print(*link));
    }
    dp_net_packet__auth_ok(g_dp_out, g_dp_local_uid, link->uid);
    send(link);
    // The trip-time exchange starts with the admission: a joiner that never acknowledges
    // anything and says nothing unasked still answers this probe, and its answer seats it.
    dp_net_rtt_start(link);
    // A joiner of ours echoes the token, which seats it and lifts the bound on what it may be
    // sent again.
    dp_link_proof_send(link);
}

void dp_net_admission_answered(const dp_link_ref& link) {
    dp_link_list_remove(g_dp_net_queue_list, link);
    dp_auth_request same;
    same.game = g_dp_game_name;
    same.version = g_dp_game_version;
    same.password = g_dp_net_password;
    int error = dp_net_admission_refusal(same);
    const double slot = dp_net_admission_slot();
    if (!error && slot < 0) error = dp_error_server_full;
    if (error) {
        if (debug() && dp_net_line_due(dp_sender_line::seat_refused)) {
            trace("Can't seat " + dp_link_print(*link) + ", error " + rt::string(error));
        }
        dp_net_packet__error(g_dp_out, error);
        send(link);
        drop(link);
        return;
    }
    dp_net_server_accept(link, slot);
}

void dp_net_server_accept(const dp_link_ref& link, double slot) {
    const double uid = link->uid;
    if (debug()) trace("Issuing slot #" + rt::string(slot) + " to " + dp_link_print(*link));
    if (g_dp_use_tcp) {
        // Over streams each machine already here opens a port for the newcomer and says which
        // (msg_peer_port); the newcomer is told to connect to it then.
        dp_message_begin(g_dp_out, msg_peer_wait);
        rt::buffer_write(g_dp_out, rt::buffer_s32, uid);
        dp_net_current_send(g_dp_out, rt::buffer_tell(g_dp_out));
    } else {
        // Introductions: the machines already here start the trip-time exchange with the
        // newcomer.
        dp_net_packet__peer_announce(g_dp_out, uid, link->url, link->port, link->alias, true);
        dp_net_current_send(g_dp_out, rt::buffer_tell(g_dp_out));
        for (const dp_link_ref& other : std::vector<dp_link_ref>(g_dp_net_current_list)) {
            dp_net_packet__peer_announce(g_dp_out, other->uid, other->url, other->port,
                                         other->alias, false);
            send(link);
        }
    }
    const dp_player_ref p = dp_player_create();
    p->uid = uid;
    g_dp_player_list[static_cast<size_t>(slot)] = p;
    dp_net_packet__slot_update(g_dp_out, slot);
    dp_net_current_send(g_dp_out, rt::buffer_tell(g_dp_out));
    dp_net_packet__slot_count(g_dp_out, static_cast<double>(g_dp_player_list.size()));
    send(link);
    for (size_t i = 0; i < g_dp_player_list.size(); ++i) {
        if (!g_dp_player_list[i]) continue;
        dp_net_packet__slot_update(g_dp_out, static_cast<double>(i));
        send(link);
    }
    g_dp_net_current_list.push_back(link);
    dp_link_list_remove(g_dp_net_queue_list, link);
    dp_net_packet__delay_change_write(g_dp_out, g_dp_flow_delay);
    send(link);
    // Here the probe of a machine of the base protocol alone, which seats a joiner at once;
    // ours started the link's one trip-time exchange with the admission.
    if (!dp_net_keeps_a_waiting_list() && !g_dp_use_tcp) dp_net_rtt_start(link);
    if (dp_funcValid(g_dp_lobby_on_arrival)) g_dp_lobby_on_arrival(uid);
}

void dp_net_client_accept(const dp_link_ref& link) {
    dp_net_rtt_start(link);
    link->probe_time = dp_getTimer();
}

void dp_net_packet__error_handle(const dp_link_ref& link, double code) {
    const std::string key = dp_net_error_key(code);
    if (dp_funcValid(g_dp_lobby_on_error)) g_dp_lobby_on_error(key, link->url, link->port);
    dp_lobby_close();
}
