#include "net/let_go.h"

#include <algorithm>
#include <cstdint>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/player_leave.h"
#include "lockstep/queries.h"
#include "net/link.h"
#include "net/link_budget.h"
#include "net/link_io.h"
#include "net/link_upkeep.h"
#include "net/lists.h"
#include "net/messages.h"
#include "net/net.h"
#include "net/ours.h"
#include "net/protocol.h"
#include "runtime/buffer.h"
#include "runtime/real.h"

namespace {

// Besides the words, frames from before the let-go go again once a second, in a run of at
// most this many, as a link's own repeats go (link_repeat.cpp).
constexpr std::int64_t kRunFramesMax = 16;

struct Held {
    dp_link_ref link;
    double since = 0;            // when it was let go
    std::int64_t told_from = 0;  // the first frame of the words that told it (none: the end)
    double repeated_at = 0;      // when they last went again
    // The frames it had shown it took when it was let go, where the next run starts, and when
    // a run last went as far as the words (or nothing before them was left to send).
    std::int64_t shown = 0;
    std::int64_t run_next = 0;
    double through_at = -1;
    bool took_all = false;  // it acknowledged every frame we sent
};
// Oldest first.
std::vector<Held> g_held;

bool member(const dp_link_ref& link) {
    const auto& current = g_dp_net_current_list;
    return std::find(current.begin(), current.end(), link) != current.end();
}

void close(const dp_link_ref& link) {
    if (rt::truthy(g_dp_debug_state)) trace(dp_link_print(*link) + " was let go: its link closes.");
    if (!link->destroyed) dp_link_destroy(link, false);
    std::erase_if(g_held, [&link](const Held& h) { return h.link == link; });
}

// The machine let go is as good as gone, and another program may take its address: what comes
// from there is nobody's word that it receives our frames. So its proof goes (an echo of the
// token sent before proves nothing either), and only what comes from its address from now on
// buys what it is sent unasked.
void forget_proof(dp_link& l) {
    l.proven = false;
    l.proof_sent = false;
    l.proof_token = 0;
    l.heard_bytes = 0;
    l.unasked_bytes = 0;
}

// The link leaves the match's lists and stays open.
void hold(const dp_link_ref& link, std::int64_t told_from) {
    dp_link_list_remove(g_dp_net_current_list, link);
    if (g_held.size() >= dp_net_let_go_open_max) close(g_held.front().link);
    link->role = g_dp_link_CTR_LET_GO;
    dp_link& l = *link;
    // Its acknowledgements count for what it took before, if they kept pace with our frames.
    const std::int64_t shown = dp_link_acknowledges(l) ? std::max(l.taken_through, l.acked_through)
                                                       : l.taken_through;
    forget_proof(l);
    const double now = dp_getTimer();
    g_held.push_back(Held{link, now, told_from, now, shown, shown});
}

// A run of the frames from before the let-go that it has not shown it took, within room bytes.
// A machine of the base protocol asks once for the frames missing before one it holds, and
// "from" only after a silence of twice its round trip: a trip-time exchange whose frame was
// lost on the way and asked for again stretches that trip past the second between our
// repeats, so while they come it may never ask again. The first run starts at the oldest of
// those frames, each after goes on from where the last ended, and back to the oldest past the
// words.
void send_run(Held& h, std::int64_t room) {
    dp_link& l = *h.link;
    const std::int64_t oldest = std::max(h.shown, l.taken_through);
    const auto past = dp_link_first_from(l, h.told_from);
    auto first = dp_link_first_from(l, std::max(oldest, h.run_next));
    if (first >= past) first = dp_link_first_from(l, oldest);
    if (oldest >= h.told_from || first >= past) {
        h.through_at = dp_getTimer();
        return;
    }
    int count = 0;
    for (auto it = first; it != past && count < kRunFramesMax && it->size <= room; ++it) {
        room -= it->size;
        ++count;
    }
    if (count == 0) return;
    dp_link_send_again(l, &*first, count);
    h.run_next = dp_link_sequence_of(first[count - 1]) + 1;
    if (first + count == past) h.through_at = dp_getTimer();
}

// What it may lack from before the let-go, then the words that told it, unchanged, but those it
// has shown it took. Kept frames go again within the bound on what an address that has not
// shown it receives may be sent, the run only as far as it leaves room for the words behind
// it; frames whose first send failed go as a first send would.
void say_again(Held& h) {
    dp_link& l = *h.link;
    const std::int64_t from = std::max({h.told_from, l.taken_through, l.acked_through});
    const auto first_of = [from](std::vector<dp_link_relpacket>& store) {
        return std::find_if(store.begin(), store.end(), [from](const dp_link_relpacket& p) {
            return p.buffer && dp_link_sequence_of(p) >= from;
        });
    };
    std::int64_t words = 0;
    for (auto it = first_of(l.sent); it != l.sent.end(); ++it) words += it->size;
    send_run(h, dp_link_budget_room(l) - words);
    for (std::vector<dp_link_relpacket>* store : {&l.sent, &l.retry}) {
        const auto first = first_of(*store);
        const int count = static_cast<int>(store->end() - first);
        if (count <= 0) continue;
        if (store == &l.sent) {
            dp_link_send_again(l, &*first, count);
        } else {
            dp_link_sendRaw_many(l, &*first, count);
        }
    }
}

// Done with it: it took everything we sent, or it asked and has stopped asking (it has what
// it needs, or it left and its notice was lost), or the hold is out. Stopped asking only once
// the runs have gone through to the words since its last request: an answer to it may have
// been lost, and a machine of the base protocol may not ask again while our repeats come.
bool done(const Held& h, double now) {
    const dp_link& l = *h.link;
    if (now - h.since > dp_net_let_go_hold_ms) return true;
    if (h.took_all || std::max(l.acked_through, l.taken_through) >= l.send_sequence) return true;
    return l.last_control_time > h.since && h.through_at > l.last_control_time &&
           now - l.last_control_time > dp_net_let_go_quiet_ms;
}

}  // namespace

void dp_net_let_go(const dp_link_ref& link) {
    const std::int64_t told_from = link->send_sequence;
    if (!link->destroyed) {
        if (g_dp_flow_is_active && member(link)) {
            dp_net_packet__code(g_dp_out, msg_flow_end);
            dp_link_send(link, g_dp_out, rt::buffer_tell(g_dp_out));
        }
        dp_net_packet__error(g_dp_out, dp_error_dropped_by_host);
        dp_link_send(link, g_dp_out, rt::buffer_tell(g_dp_out));
    }
    if (link->destroyed || g_dp_use_tcp || !member(link)) {
        // A waiting link leaves the admission queue as it is destroyed; a current one its list.
        dp_net_current_remove(link);
        return;
    }
    hold(link, told_from);
}

void dp_net_let_go_quietly(const dp_link_ref& link) {
    if (link->destroyed || g_dp_use_tcp || !member(link)) {
        dp_net_current_remove(link);
        return;
    }
    hold(link, link->send_sequence);
}

std::vector<double> dp_net_let_go_unable_to_follow(double departed) {
    std::vector<double> out;
    if (!g_dp_net_is_server || !g_dp_flow_is_active) return out;
    for (const dp_link_ref& l : std::vector<dp_link_ref>(g_dp_net_current_list)) {
        const double uid = l->uid;
        if (rt::eq(uid, departed) || l->destroyed || dp_net_is_ours(*l)) continue;
        const bool plays = std::any_of(g_dp_player_list.begin(), g_dp_player_list.end(),
                                       [uid](const dp_player_ref& p) { return p && rt::eq(p->uid, uid); });
        if (!plays || dp_player_is_leaving(uid)) continue;
        if (rt::truthy(g_dp_debug_state)) {
            trace(dp_link_print(*l) + " speaks the base protocol alone and cannot follow u" +
                  rt::string(departed) + "'s departure: it is let go too.");
        }
        dp_net_let_go(l);
        out.push_back(uid);
    }
    return out;
}

dp_link_ref dp_net_let_go_find(std::optional<int> socket, const std::string& url, double port) {
    for (const Held& h : g_held) {
        if (dp_link_is(*h.link, socket, url, port)) return h.link;
    }
    return nullptr;
}

void dp_net_let_go_heard(const dp_link_ref& link, int buffer, int size) {
    const int s = rt::buffer_tell(buffer);
    if (size < msg_ack_size || rt::buffer_peek(buffer, s, rt::buffer_u8) != msg_ack) return;
    const auto last = static_cast<std::int64_t>(rt::buffer_peek(buffer, s + 1, rt::buffer_u32));
    if (last + 1 != link->send_sequence) return;
    for (Held& h : g_held) {
        if (h.link == link) h.took_all = true;
    }
}

void dp_net_let_go_handle(const dp_link_ref& link, int buffer) {
    if (rt::buffer_peek(buffer, 0, rt::buffer_u8) == msg_leaving) close(link);
}

void dp_net_let_go_update() {
    const double now = dp_getTimer();
    for (const Held& h : std::vector<Held>(g_held)) {
        if (h.link->destroyed || done(h, now)) {
            close(h.link);
            continue;
        }
        if (now - h.repeated_at < dp_net_let_go_repeat_ms) continue;
        for (Held& k : g_held) {
            if (k.link != h.link) continue;
            k.repeated_at = now;
            say_again(k);
        }
    }
}

void dp_net_let_go_reset() {
    for (const Held& h : std::vector<Held>(g_held)) {
        if (!h.link->destroyed) dp_link_destroy(h.link, true);
    }
    g_held.clear();
}
