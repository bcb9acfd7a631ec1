#include "net/trip_time.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/queries.h"
#include "net/base_protocol.h"
#include "net/codec.h"
#include "net/hearing.h"
#include "net/link_io.h"
#include "net/lists.h"
#include "net/net.h"
#include "runtime/buffer.h"
#include "runtime/real.h"

namespace {

// The most unanswered probes a link records.
constexpr std::size_t kProbesKeptMax = 64;
// How many of the last round trips a link keeps.
constexpr std::size_t kRecentRttsMax = 8;

// The current link of the slot's player's machine; none for a local player.
const dp_link* player_link(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    if (!p || rt::eq(p->uid, g_dp_local_uid)) return nullptr;
    return dp_link_list_findUID(g_dp_net_current_list, p->uid).get();
}

// A report is the trip the other end says it measured towards the remaining players. Its way
// to them is no slower than through this machine, so an honest one is never longer than this
// link's round trip and the longest this machine measured to any other; a larger one would
// only let one machine push the input delay of everyone. A report below zero is no trip but
// the mask of the players it has not measured yet: it is kept as it came (a sample takes the
// round trip over it).
double report_within_reach(const dp_link& link, double rtt, double report) {
    double others = 0;
    for (const dp_link_ref& l : g_dp_net_current_list) {
        if (l.get() != &link && l->rtt > others) others = l->rtt;
    }
    return std::min(report, std::max(rtt, 0.0) + others);
}

// How long a match waits on a machine of the base protocol (one whose link does not
// acknowledge) before the trip-time exchange with it slows down, and how long each answer to
// it then waits at most.
constexpr double kHoldAfterMs = 100;
constexpr double kHoldMaxMs = 250;

// Whether the exchange with the link's other end is held now: it does not acknowledge, and the
// match on this machine has waited on it for a while. Its trip-time answers are all that shows
// what it took, and anyone who sees the traffic can send them in its name: each answer brings a
// new probe at once, so a forger who answered every probe as it came, while the machine stood
// still on a frame it lacked, had this machine send it hundreds of frames a second (which it
// must take in order, asking for each lost one once). While the match waits on that machine,
// the answer to it waits too, until the match moves or for a quarter of a second: a few probes
// a second. (Our round trip counts from when the answer went; an honest machine that answers
// meanwhile, its own inputs late, measures one that long once: its reports count only as far
// as our own measurements allow.)
bool held(const dp_link& link, double now) {
    return dp_net_watches_silence() && !dp_link_acknowledges(link) && g_dp_flow_is_active &&
           dp_net_holds_slots(link.uid) && dp_net_silence(link, now) > kHoldAfterMs;
}

}  // namespace

double dp_player_get_rtt(double slot) {
    const dp_link* l = player_link(slot);
    return l ? l->rtt : 0;
}
double dp_player_get_mtt(double slot) {
    const dp_link* l = player_link(slot);
    return l ? l->mtt : 0;
}
double dp_player_get_att(double slot) {
    const dp_link* l = player_link(slot);
    return l ? l->att : 0;
}

void dp_link_add_trip_sample(dp_link& link, double rtt, double report) {
    const double sample = rtt > report ? rtt : report;
    if (!link.samples) return;  // a destroyed link keeps no statistics
    dp_type_vector& v = *link.samples;
    const size_t cells = static_cast<size_t>(g_dp_link_ATT_MAX) + 1;
    if (v.size() < cells) v.resize(cells, 0);
    const size_t count = static_cast<size_t>(link.sample_count);
    double sum = 0;
    for (size_t k = count; k >= 1; --k) {
        v[k] = v[k - 1];
        sum += v[k - 1];
    }
    v[0] = sample;
    link.att = rt::round((sum + sample) / static_cast<double>(count + 1));
    if (static_cast<double>(count + 1) <= g_dp_link_ATT_MAX) link.sample_count = count + 1;
}

namespace {

// The answer owed on the link goes now, a probe of its own: the round trip counts from here.
void answer(const dp_link_ref& link, double now) {
    link->probe_time = now;
    dp_net_rtt_start(link);
}

// Sends the answer owed on the link when it may go: once per network step at most, and while
// the match waits on the other end for a while, once it moves on or a quarter of a second
// later.
void answer_when_due(const dp_link_ref& link, double now) {
    if (!link->trip_owed || link->destroyed || link->trip_sent_step == g_dp_net_steps) return;
    if (held(*link, now) && now - link->trip_owed_at < kHoldMaxMs) return;
    answer(link, now);
}

}  // namespace

void dp_net_packet__rtt_handle(const std::shared_ptr<dp_link>& link, dp_msg_reader& in) {
    const double said = in.s32();
    if (!in.ok()) return;
    // An answer to our oldest unanswered probe at the latest: the other end took the frame that
    // carried it, and every frame before it, since frames are delivered in order. The first
    // msg_rtt of a link may be the other end's own start of an exchange, and shows nothing.
    if (link->trip_heard && !link->trips_untold && !link->probes_unanswered.empty()) {
        const std::int64_t probe = link->probes_unanswered.front();
        link->probes_unanswered.pop_front();
        dp_link_note_answered(*link, probe);
        dp_link_show_taken(*link, probe + 1);
    }
    link->trip_heard = true;
    // One answer owed at most: a msg_rtt that comes while one is owed is absorbed. An honest
    // link carries one each way per round trip (two while exchanges started from both ends
    // cross, which this merges), and a forger answering every probe of ours as it comes would
    // otherwise have each answer bring a new probe at once.
    if (link->trip_owed && dp_net_watches_silence()) return;
    const double now = dp_getTimer();
    const double rtt = std::floor(now - link->probe_time);
    const double report = report_within_reach(*link, rtt, said);
    link->rtt = rtt;
    link->recent_rtts.push_back(rtt);
    if (link->recent_rtts.size() > kRecentRttsMax) link->recent_rtts.pop_front();
    link->mtt = report;
    dp_link_add_trip_sample(*link, rtt, report);
    // A machine of the base protocol alone answers each at once.
    if (!dp_net_watches_silence()) {
        answer(link, now);
        return;
    }
    link->trip_owed = true;
    link->trip_owed_at = now;
    answer_when_due(link, now);
}

void dp_net_rtt_update(double now) {
    for (const dp_link_ref& l : std::vector<dp_link_ref>(g_dp_net_current_list)) {
        if (l->destroyed) continue;
        // What was shown taken when the last input came: a forged answer brings no input.
        const double input = dp_net_input_time(l->uid);
        const bool playing = g_dp_flow_is_active && dp_net_holds_slots(l->uid);
        if (!playing) {
            l->repeat_floor = std::numeric_limits<std::int64_t>::max();
        } else if (input != l->repeat_floor_input) {
            l->repeat_floor = l->taken_through;
        }
        l->repeat_floor_input = input;
        l->gives_back = playing;
        answer_when_due(l, now);
    }
    for (const dp_link_ref& l : std::vector<dp_link_ref>(g_dp_net_queue_list)) {
        answer_when_due(l, now);
    }
}

void dp_net_rtt_start(const std::shared_ptr<dp_link>& link) {
    link->trip_started = true;
    link->trip_owed = false;
    link->trip_sent_step = g_dp_net_steps;
    dp_net_packet__rtt(g_dp_out, link.get());
    // The number of the frame that carries it. Only a few exchanges run on an honest link:
    // past that many the pairing of answers with probes is given up for good, since an answer
    // to a probe left out would pass for one to a later probe.
    if (link->probes_unanswered.size() < kProbesKeptMax) {
        link->probes_unanswered.push_back(link->send_sequence);
    } else {
        link->trips_untold = true;
        link->probes_unanswered.clear();
    }
    dp_link_send(link, g_dp_out);
}
