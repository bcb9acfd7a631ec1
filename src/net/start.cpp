#include "net/start.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "input/trace.h"
#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/queries.h"
#include "lockstep/random.h"
#include "net/hub.h"
#include "net/link_io.h"
#include "net/net.h"
#include "net/sender_lines.h"
#include "net/silence.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

// The request whose echoes the links' reply times belong to; a new request starts afresh, so
// a second start in the same lobby does not read the first one's times.
double g_replies_for = 0;

void forget_replies() {
    for (const dp_link_ref& l : g_dp_net_current_list) l->start_reply_time = -1;
}

// A client that echoed a start request: its peers may start before it, their first states
// on the way while its own msg_start is still held up (lost once and sent again).
bool g_start_coming = false;
struct Early {
    dp_link_ref link;
    std::vector<std::uint8_t> bytes;  // the message from its code byte
};
std::vector<Early> g_early;
// More than any lead a peer can take before this machine starts: the start waits at most
// dp_net_start_wait_max, and each peer sends one state per frame for each of its players.
constexpr std::size_t kEarlyMax = 8192;
// And in bytes: a state is some hundred bytes, and one past the state message's cap would be
// refused when read anyway.
constexpr std::size_t kEarlyBytesMax = std::size_t(4) << 20;
std::size_t g_early_bytes = 0;

// The kept states, in the order they came, as if they came now.
void queue_early() {
    std::vector<Early> early = std::move(g_early);
    g_early.clear();
    g_early_bytes = 0;
    for (const Early& e : early) {
        if (e.link->destroyed) continue;
        const int b = rt::buffer_create(static_cast<int>(e.bytes.size()));
        rt::buffer_write_bytes(b, e.bytes.data(), static_cast<int>(e.bytes.size()));
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        dp_msg_reader in(b, static_cast<int>(e.bytes.size()));
        in.u8();
        dp_net_state_handle(e.link, in);
        rt::buffer_delete(b);
    }
}

// The match begins after the wait: the silence watch starts afresh, a hub client still open
// closes (the lobby's socket goes on with the match), and the flow starts.
void start_after(double ms) {
    dp_net_start_wait(ms);
    dp_net_silence_reset();
    if (g_dp_hub_is_active) dp_hub_close();
    dp_flow_start();
}

// Whether the link answered the request out now.
bool answered(const dp_link& link) {
    return rt::eq(g_replies_for, g_dp_net_server_start_offset) && link.start_reply_time >= 0;
}

// The names of the players whose machines have not answered, as a player reads them ("Ann",
// "Ann and Bob", "Ann, Bob and Cid"); a machine whose players have no name is "a joiner".
std::string unanswered_names() {
    std::vector<std::string> names;
    for (const dp_link_ref& l : g_dp_net_current_list) {
        if (answered(*l)) continue;
        bool named = false;
        for (const dp_player_ref& p : g_dp_player_list) {
            if (!p || !rt::eq(p->uid, l->uid) || p->alias.empty()) continue;
            names.push_back(p->alias);
            named = true;
        }
        if (!named) names.push_back("a joiner");
    }
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

// Once every machine still in the lobby has answered, the match begins. This machine waits
// the slowest echo's time, at most dp_net_start_wait_max; each client is told the same wait
// less its own echo's time, so it starts when this machine does. A client of the base
// protocol waits what it is told, its window frozen: a wait past our own would start it late
// while every other machine waits for its inputs. A server of the base protocol alone waits
// the slowest echo's time as it is.
bool begin_if_all_answered() {
    double slowest = 0;
    for (const dp_link_ref& l : g_dp_net_current_list) {
        if (!answered(*l)) return false;
        slowest = std::max(slowest, l->start_reply_time);
    }
    const double wait =
        dp_net_caps_the_start_wait() ? std::min(slowest, dp_net_start_wait_max) : slowest;
    dp_randomize();
    const double seed = std::floor(dp_random() * 2147483647);
    dp_randomSetSeed(seed);
    if (rt::truthy(g_dp_debug_state)) trace("Starting in " + rt::string(wait) + " ms.");
    for (const dp_link_ref& l : g_dp_net_current_list) {
        dp_net_packet__start(g_dp_out, std::max(0.0, std::floor(wait - l->start_reply_time)), seed);
        dp_link_send(l, g_dp_out, rt::buffer_tell(g_dp_out));
    }
    // The handshake is over: admission is open to the next lobby once this match ends.
    g_dp_net_server_start_offset = 0;
    g_replies_for = 0;
    start_after(wait);
    return true;
}

}  // namespace

bool dp_net_start_is_pending() {
    return std::fabs(g_dp_net_server_start_offset) > 1e-10 && !g_dp_flow_is_active;
}

void dp_net_start_wait(double ms) {
    // A machine of the base protocol alone waits what it is told, which our server keeps
    // within its own wait; past the start time-out no server of ours can mean it.
    const double max = dp_net_caps_the_start_wait() ? dp_net_start_wait_max : dp_net_start_timeout;
    const double wait = std::min(ms, max);
    if (wait > 0) rt::wait_ms(wait);
}

void dp_net_start_reply_handle(const dp_link_ref& link) {
    if (!dp_net_start_is_pending()) return;
    if (!rt::eq(g_replies_for, g_dp_net_server_start_offset)) {
        forget_replies();
        g_replies_for = g_dp_net_server_start_offset;
    }
    const double ms = dp_getTimer() - g_dp_net_server_start_offset;
    if (rt::truthy(g_dp_debug_state) && dp_net_line_due(dp_sender_line::start_reply)) {
        trace("Got start-reply from " + dp_link_print(*link) + " in " + rt::string(ms) + " ms.");
    }
    link->start_reply_time = ms;
    begin_if_all_answered();
}

void dp_net_start_update() {
    // A machine of the base protocol alone waits for every reply, however long, and looks
    // again only when one comes.
    if (!dp_net_times_out_a_start()) return;
    if (!g_dp_net_is_server || !dp_net_start_is_pending()) return;
    // A machine that left meanwhile answers no more: the others start without it.
    if (begin_if_all_answered()) return;
    if (!(dp_getTimer() - g_dp_net_server_start_offset > dp_net_start_timeout)) return;
    const std::string silent = unanswered_names();
    if (rt::truthy(g_dp_debug_state)) trace("The start timed out: " + silent + " did not answer.");
    g_dp_net_server_start_offset = 0;
    g_replies_for = 0;
    forget_replies();
    // The clients that echoed wait for a msg_start that will not come; the one that did not
    // may echo yet. Each is told on the link the request went by, after it.
    dp_net_packet__code(g_dp_out, msg_flow_end);
    dp_net_current_send(g_dp_out, rt::buffer_tell(g_dp_out));
    if (dp_funcValid(g_dp_lobby_on_error)) g_dp_lobby_on_error(dp_net_start_timeout_key, silent, -1);
}

void dp_net_start_request_handle(const dp_link_ref& link) {
    if (rt::truthy(g_dp_debug_state) && dp_net_line_due(dp_sender_line::start_request)) {
        trace("Got start-request.");
    }
    dp_net_packet__code(g_dp_out, msg_start_request);
    dp_link_send(link, g_dp_out, rt::buffer_tell(g_dp_out));
    g_start_coming = true;
}

void dp_net_start_early_state(const dp_link_ref& link, dp_msg_reader& in) {
    if (!g_start_coming || g_early.size() >= kEarlyMax) return;
    const int from = in.position() - 1;
    const std::size_t size = static_cast<std::size_t>(in.end() - from);
    if (size > 1 + static_cast<std::size_t>(dp_net_state_message_max) ||
        g_early_bytes + size > kEarlyBytesMax) {
        return;
    }
    g_early_bytes += size;
    const std::uint8_t* data = rt::buffer_data(in.buffer());
    g_early.push_back({link, std::vector<std::uint8_t>(data + from, data + in.end())});
}

std::size_t dp_net_start_early_bytes() {
    return g_early_bytes;
}

void dp_net_start_handle(dp_msg_reader& in) {
    const double wait = in.s32();
    const double seed = in.s32();
    if (!in.ok()) return;
    dp_randomSetSeed(seed);
    if (rt::truthy(g_dp_debug_state)) trace("Starting in " + rt::string(wait) + "ms.");
    g_start_coming = false;
    start_after(wait);
    queue_early();
}

void dp_net_start_off_handle() {
    if (!g_start_coming) return;
    if (rt::truthy(g_dp_debug_state)) trace("The start was given up.");
    dp_net_start_forget();
    if (dp_funcValid(g_dp_lobby_on_error)) g_dp_lobby_on_error(dp_net_start_timeout_key, "", -1);
}

void dp_net_start_forget() {
    g_start_coming = false;
    g_early.clear();
    g_early_bytes = 0;
}
