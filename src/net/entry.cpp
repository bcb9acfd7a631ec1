// Between the socket adapter and the links: the host's socket, the joiner's server link, the
// route of every networking event to its link (or to a fresh link for a sender no link
// knows), the per-step upkeep of every link, and the operations over all current links.
#include <cmath>
#include <cstdint>

#include "input/trace.h"
#include "lockstep/checksum.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "net/adapter.h"
#include "net/admission.h"
#include "net/codec.h"
#include "net/frame.h"
#include "net/hearing.h"
#include "net/hub.h"
#include "net/let_go.h"
#include "net/link_io.h"
#include "net/lists.h"
#include "net/lobby.h"
#include "net/lobby_online.h"
#include "net/net.h"
#include "net/sender_lines.h"
#include "net/silence.h"
#include "net/start.h"
#include "net/strangers.h"
#include "net/trip_time.h"
#include "runtime/buffer.h"
#include "runtime/network.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

// A joiner whose server has not answered for this long gives up.
constexpr double kConnectionTimeoutMs = 7000;
// A stream connection that has not been admitted this long after it came is closed.
constexpr double kQueueTimeoutMs = 5000;
// A joiner whose request has had no answer sends it again this often.
constexpr double kJoinRetryMs = 500;

// When the joiner last sent its request again.
double g_join_retried_at = 0;

// An update this long after the one before follows a step that was held up (a busy computer,
// a hitch of the program's own). The sockets are read only after the update, so whatever the
// others sent meanwhile is still waiting in them: judging silence now would blame them for our
// own stall. Such an update leaves the judgement to the next one, which comes a step later
// with everything read.
constexpr double kHeldUpMs = 250;
// When the last update ran; negative before the first.
double g_updated_at = -1;
// The datagrams the system had dropped on our sockets for want of room, as of the last update.
long long g_dropped_seen = 0;

bool state_traces() {
    return rt::truthy(g_dp_debug_state);
}

dp_net_platformadapter& adapter() {
    static dp_net_platformadapter unstarted;
    return g_dp_adapter ? *g_dp_adapter : unstarted;
}

void packet_dump(const dp_link& link, int buffer, int size) {
    if (rt::truthy(g_dp_debug_packets)) {
        dp_trace(dp_link_print(link) + " : " + dp_printBuffer(buffer, size, rt::buffer_tell(buffer)));
    }
}

bool hand_over(const dp_link_ref& link, int role, int buffer, int size) {
    packet_dump(*link, buffer, size);
    link->role = role;
    return g_dp_use_tcp ? dp_link_handle_stream(link, buffer, size)
                        : dp_link_handle(link, buffer, size);
}

void close_socket(const dp_link& link) {
    if (link.socket) dp_net_platformadapter_destroySocket(adapter(), *link.socket);
}

// A listed game answers our probe with the first frame of a link it makes for that answer
// alone. The answer can come after we asked that game to let us in: the server link then
// stands for the same address, and taken there the answer would pass for the server's first
// frame, so the admission, its real first frame, would be dropped as a repeat and the join
// would hang. Such an answer goes to the hub client instead; an admission is never one.
bool late_probe_reply(const dp_link& link, int buffer, int size) {
    if (!g_dp_hub_is_active || &link != g_dp_net_server_link.get() || !link.connecting ||
        link.receive_sequence != 0) {
        return false;
    }
    const int s = rt::buffer_tell(buffer);
    constexpr int reply_size = 3;  // code, slots taken, slots in all
    dp_frame_header h;
    const int p = s + msg_data_header_size;
    const bool reply = size == msg_data_overhead + reply_size &&
                       rt::buffer_peek(buffer, s, rt::buffer_u8) == msg_data &&
                       dp_frame_read_header(buffer, size, h) && h.header_ok && h.sequence == 0 &&
                       !h.continues && h.length == reply_size &&
                       rt::buffer_peek(buffer, p, rt::buffer_u8) == msg_probe_reply &&
                       static_cast<std::int32_t>(rt::buffer_peek(buffer, p + reply_size, rt::buffer_s32)) ==
                           dp_crc32(buffer, p, reply_size);
    if (!reply) {
        rt::buffer_seek(buffer, rt::buffer_seek_start, s);
        return false;
    }
    rt::buffer_seek(buffer, rt::buffer_seek_start, p + 1);
    dp_hub_probe_reply(link, buffer);
    return true;
}

// Whether a datagram from a joiner let in but not yet seated answers the admission: a whole,
// sound frame after the joiner's request (its answer to the trip-time probe that came with
// the admission, or the echo of our token), or an acknowledgement of a frame we sent from a
// joiner that has shown it receives them. A header alone passes for a frame cheaply, and an
// acknowledgement from an address that has shown nothing may be anyone's.
bool answers_admission(const dp_link& link, int buffer, int size) {
    const int s = rt::buffer_tell(buffer);
    const int code = static_cast<int>(rt::buffer_peek(buffer, s, rt::buffer_u8));
    if (code == msg_ack) {
        return link.proven && size >= msg_ack_size &&
               rt::buffer_peek(buffer, s + 1, rt::buffer_u32) < static_cast<double>(link.send_sequence);
    }
    if (code != msg_data) return false;
    dp_frame_header h;
    const bool later = dp_frame_read_header(buffer, size, h) && h.header_ok && h.sequence >= 1 &&
                       dp_crc32_bytes(rt::buffer_data(buffer) + rt::buffer_tell(buffer), h.length) ==
                           h.payload_check;
    rt::buffer_seek(buffer, rt::buffer_seek_start, s);
    return later;
}

// A joiner waiting for its slot: its answer seats it, and goes on as any current link's
// datagram; anything before (its request again, a request for our frames) stays with the
// waiting link.
void handle_waiting(const dp_link_ref& link, int buffer, int size) {
    if (!answers_admission(*link, buffer, size)) {
        hand_over(link, g_dp_link_CTR_PRE, buffer, size);
        return;
    }
    dp_net_admission_answered(link);
    if (!link->destroyed) hand_over(link, g_dp_link_CTR_CURRENT, buffer, size);
}

void handle_data(const std::string& url, double port, int socket, int buffer, int size) {
    // The hub's datagrams go to the hub link even when a game link has the same endpoint.
    if (g_dp_hub_is_active && g_dp_hub_link && dp_link_is(*g_dp_hub_link, socket, url, port)) {
        hand_over(g_dp_hub_link, g_dp_link_CTR_HUB, buffer, size);
        return;
    }
    if (const dp_link_ref link = dp_link_list_find(g_dp_net_current_list, socket, url, port)) {
        if (late_probe_reply(*link, buffer, size)) return;
        hand_over(link, g_dp_link_CTR_CURRENT, buffer, size);
        return;
    }
    // A machine let go, whose link stays open until it has heard so.
    if (const dp_link_ref gone = dp_net_let_go_find(socket, url, port)) {
        dp_net_let_go_heard(gone, buffer, size);
        hand_over(gone, g_dp_link_CTR_LET_GO, buffer, size);
        return;
    }
    dp_link_ref link;
    if (g_dp_use_tcp) {
        link = dp_link_list_find(g_dp_net_queue_list, socket, url, port);
        if (!link) {
            // A connection whose queued link is gone: nobody is waiting for its bytes.
            dp_net_platformadapter_destroySocket(adapter(), socket);
            return;
        }
    } else if (const dp_link_ref waiting = dp_link_list_find(g_dp_net_queue_list, socket, url, port)) {
        handle_waiting(waiting, buffer, size);
        return;
    } else if (dp_net_stranger_refused(url, port, buffer, size)) {
        return;
    } else {
        link = dp_link_create(socket, url, port);
    }
    const bool accepted = hand_over(link, g_dp_link_CTR_PRE, buffer, size);
    if (link->destroyed) return;
    if (!accepted) {
        if (g_dp_use_tcp) close_socket(*link);
        dp_link_destroy(link, false);
    } else if (!g_dp_use_tcp && !dp_link_list_find(g_dp_net_current_list, socket, url, port) &&
               !dp_link_list_find(g_dp_net_queue_list, socket, url, port)) {
        // A stranger's datagram that the layer answered by itself (a hello, a request): the
        // fresh link is kept by no list, so it goes now.
        dp_link_destroy(link, false);
    }
}

}  // namespace

bool dp_get_is_connecting() {
    return g_dp_net_server_link && g_dp_net_server_link->connecting;
}

void dp_net_init() {
    g_dp_net_current_list.clear();
    g_dp_net_queue_list.clear();
}

bool dp_net_host(int port) {
    const std::optional<int> socket = dp_net_platformadapter_host(adapter(), port, dp_net_max_clients);
    if (!socket) {
        if (state_traces()) trace("Couldn't bind server to port " + rt::string(port) + ".");
        return false;
    }
    g_dp_net_is_online = true;
    g_dp_net_is_server = true;
    g_dp_net_server_port = port;
    g_dp_net_server_socket = socket;
    if (state_traces()) trace("Listening on port " + rt::string(port));
    return true;
}

bool dp_net_join(const std::string& address, int port) {
    // Replies carry the numeric address: a link made with a host name would never match them.
    const std::string url = rt::network_resolve(address);
    if (url.empty()) {
        if (state_traces()) trace("Failed to connect.");
        return false;
    }
    const std::optional<int> socket = dp_net_platformadapter_join(adapter(), url, port);
    if (!socket) {
        if (state_traces()) trace("Failed to connect.");
        return false;
    }
    const dp_link_ref link = dp_link_create(socket, url, port);
    link->connecting = true;
    if (!g_dp_use_tcp) {
        dp_net_packet__auth(g_dp_out);
        if (!dp_link_send(link, g_dp_out)) {
            if (state_traces()) trace("Failed to connect.");
            dp_net_platformadapter_destroySocket(adapter(), *socket);
            dp_link_destroy(link, false);
            return false;
        }
    }
    g_dp_net_is_online = true;
    g_dp_net_is_server = false;
    g_dp_net_server_link = link;
    g_dp_net_current_list.push_back(link);
    trace("Connecting to " + address + ":" + rt::string(port) + "...");
    return true;
}

void dp_net_handle(int kind, const std::string& url, double port, int socket, int buffer, int size) {
    switch (kind) {
        case 1:
            handle_data(url, port, socket, buffer, size);
            break;
        case 2: {
            const dp_link_ref link = dp_link_create(socket, url, port);
            if (state_traces()) trace(dp_link_print(*link) + " is connecting...");
            g_dp_net_queue_list.push_back(link);
            break;
        }
        case 3: {
            const dp_link_ref link = dp_link_list_find(g_dp_net_current_list, socket, url, port);
            if (size == 1 && link) {
                link->connecting = false;
                if (state_traces()) trace("Connected to " + dp_link_print(*link));
                dp_net_packet__auth(g_dp_out);
                dp_link_send(link, g_dp_out);
            } else if (size == 1) {
                if (state_traces()) {
                    trace("Connected to unknown (" + url + ":" + rt::string(port) + ")");
                }
                dp_net_platformadapter_destroySocket(adapter(), socket);
            } else {
                if (state_traces()) {
                    trace("Failed to connect to " + url + ":" + rt::string(port) + ".");
                }
                dp_net_platformadapter_destroySocket(adapter(), socket);
            }
            break;
        }
        case 4:
            if (state_traces()) trace(url + ":" + rt::string(port) + " disconnected.");
            break;
        default:
            break;
    }
}

namespace {

// A join request lost on the way is asked for by nobody: the host has no link to the joiner
// yet, and the joiner's requests for missing frames reach a host that holds none of its
// frames. So until the host answers, the joiner sends the request's frame again, the very
// frame with its number 0: a host that took the first copy drops the rest as duplicates, and
// one that refused it refuses again (so a lost refusal comes again too). Once the host has
// acknowledged the frame, or answered at all (a host may acknowledge nothing), nothing goes
// again: a frame of its own that we lack is asked for like any other. A machine of the base
// protocol alone sends its request once.
void join_retry(const dp_link_ref& server) {
    if (g_dp_use_tcp || !dp_net_says_again_while_unanswered()) return;
    if (!server || !server->connecting || server->destroyed) return;
    if (server->sent.empty() || server->acked_through != 0) return;  // acknowledged: it arrived
    if (server->receive_sequence > 0 || !server->parked.empty()) return;  // the host answered
    const double now = dp_getTimer();
    if (now - g_join_retried_at < kJoinRetryMs) return;
    if (now - server->probe_time < kJoinRetryMs) return;  // the first copy is still young
    g_join_retried_at = now;
    dp_link_resend(*server, 0, 1);
}

}  // namespace

void dp_net_update() {
    ++g_dp_net_steps;
    dp_net_platformadapter_update(adapter());
    const double now = dp_getTimer();
    const bool held_up = g_updated_at >= 0 && now - g_updated_at > kHeldUpMs;
    const double before = g_updated_at < 0 ? now : g_updated_at;
    g_updated_at = now;
    const dp_link_ref server = g_dp_net_server_link;
    join_retry(server);
    if (!held_up && server && server->connecting &&
        now - server->last_receive_time > kConnectionTimeoutMs) {
        if (dp_funcValid(g_dp_lobby_on_error)) {
            g_dp_lobby_on_error("connection_timeout", server->url, server->port);
        }
        dp_lobby_close();
    }
    dp_net_queue_update();
    dp_net_start_update();
    dp_net_mesh_update();
    dp_net_lines_update();
    // Datagrams the system dropped when a socket overflowed (a flood) may be the very ones a
    // silence would be judged on, and a machine held up read nothing meanwhile: a frame lost on
    // the way among what waits is asked for only now. This machine's own trouble is nobody's
    // silence, so the time since the last update counts in no link's silence (for a bounded
    // time: net/hearing.h). Datagrams a poll merely left waiting are read at the next poll: no
    // trouble, or a stranger could pause every silence for ever with a steady stream.
    const long long dropped = rt::network_datagrams_dropped();
    const bool overflowed = dropped != g_dropped_seen;
    g_dropped_seen = dropped;
    if (overflowed || held_up) dp_net_deaf(before, now);
    // A machine of the base protocol alone watches nobody's silence: its links end only by a
    // leaving notice, and a joiner's connection only by the time-out above.
    if (!held_up && dp_net_watches_silence()) {
        dp_net_silence_update(now);
        dp_net_lobby_silence_update(now);
        dp_net_rtt_update(now);
    }
    // A copy: a link's upkeep never changes the lists, but a stale entry must not be skipped.
    const std::vector<dp_link_ref> current = g_dp_net_current_list;
    for (const dp_link_ref& l : current) dp_link_update(l);
    const std::vector<dp_link_ref> queued = g_dp_net_queue_list;
    for (const dp_link_ref& l : queued) dp_link_update(l);
    dp_net_let_go_update();
    dp_hub_update();
}

void dp_net_queue_update() {
    dp_net_waiting_update();
    const double now = dp_getTimer();
    for (std::size_t i = g_dp_net_queue_list.size(); i-- > 0;) {
        const dp_link_ref link = g_dp_net_queue_list[i];
        if (now - link->probe_time <= kQueueTimeoutMs) continue;
        if (state_traces() && dp_net_line_due(dp_sender_line::queue_timed_out)) {
            trace("Queue " + dp_link_print(*link) + " has timed out.");
        }
        if (g_dp_use_tcp) {
            dp_link_destroy(link, false);  // which takes it out of the queue
            close_socket(*link);  // over datagrams the socket is the server's own
        } else {
            dp_net_waiting_let_go(link);
        }
    }
}

void dp_net_reset() {
    // A joiner's own socket (its server link's, shared by its peer links over datagrams) goes
    // once every link has said goodbye through it: a player who joins and leaves again and
    // again must not use up the runtime's sockets.
    // A handle, or -1 for none to close (handles are never below 0).
    int join_socket = -1;
    if (g_dp_net_server_link && !g_dp_net_is_server) {
        join_socket = g_dp_net_server_link->socket.value_or(-1);
    }
    // A game joined through the hub shares the hub's socket, which the hub client closes.
    if (g_dp_hub_link && g_dp_hub_link->socket == join_socket) join_socket = -1;
    g_dp_net_password = "";
    g_dp_net_server_link = nullptr;
    if (g_dp_net_server_socket) {
        dp_net_platformadapter_destroyServer(adapter(), *g_dp_net_server_socket);
        g_dp_net_server_socket.reset();
    }
    g_dp_net_is_server = false;
    g_dp_net_server_start_offset = 0;
    dp_net_silence_reset();
    dp_net_mesh_reset();
    dp_net_strangers_reset();
    dp_net_lines_reset();
    g_updated_at = -1;
    g_join_retried_at = 0;
    dp_net_start_forget();
    dp_net_let_go_reset();
    dp_net_current_clear(true);
    const std::vector<dp_link_ref> queued = g_dp_net_queue_list;
    for (const dp_link_ref& l : queued) {
        if (!l->destroyed) dp_link_destroy(l, false);
    }
    g_dp_net_queue_list.clear();
    if (join_socket >= 0) dp_net_platformadapter_destroySocket(adapter(), join_socket);
}

int dp_net_current_send(int buffer, std::optional<int> size) {
    int count = 0;
    for (std::size_t i = 0; i < g_dp_net_current_list.size(); ++i) {
        if (dp_link_send(g_dp_net_current_list[i], buffer, size)) ++count;
    }
    return count;
}

void dp_net_current_clear(bool notify) {
    const std::vector<dp_link_ref> links = g_dp_net_current_list;
    for (const dp_link_ref& l : links) {
        if (!l->destroyed) dp_link_destroy(l, notify);
    }
    g_dp_net_current_list.clear();
}

void dp_net_current_remove(const dp_link_ref& link) {
    if (!link->destroyed) dp_link_destroy(link, false);
    dp_link_list_remove(g_dp_net_current_list, link);
}
