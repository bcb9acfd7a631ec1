#include "net/hearing.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>
#include <utility>

#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "net/link.h"
#include "net/link_upkeep.h"
#include "net/lists.h"
#include "net/ours.h"
#include "runtime/real.h"

namespace {

using Span = std::pair<double, double>;

// The spans this machine could not hear, oldest first, none overlapping. A span that goes on
// (a steady flood) grows at its end, so the list stays short; the oldest go past a bound, far
// older than any silence still being counted.
std::deque<Span> g_deaf;
constexpr std::size_t kDeafSpansMax = 4096;
constexpr double kDeafKeptMs = 600000;

// When the watch started: nobody's silence counts from before it.
double g_watch_from = 0;
// By uid: when its latest input state was queued.
std::map<double, double> g_input_at;

// A span the match waited on a machine, and of its part that a machine of the base protocol
// may wait as its ordinary pace, how long it was seen lacking no frame of ours (lacks_nothing).
struct Wait {
    double from = 0;
    double to = 0;
    double idle = 0;
};

// What the watch knows of one machine in a match.
struct Watch {
    double fed_at = 0;     // when last seen not waited on, or when its latest input was queued
    bool waiting = false;  // the last update found the match waiting on it
    std::deque<Wait> waits;  // the spans the match waited on it, within the window, oldest first
};
std::map<double, Watch> g_watch;
// When the watch last updated.
double g_updated_at = 0;

Watch& watch_of(double uid) {
    return g_watch.try_emplace(uid, Watch{g_watch_from, false, {}}).first->second;
}

// From the newest span back to the first that ends before `from`: the spans are in order, so
// a short time costs a look at the few spans within it.
double deaf_within(double from, double to) {
    double ms = 0;
    for (auto it = g_deaf.rbegin(); it != g_deaf.rend() && it->second > from; ++it) {
        const double lo = std::max(it->first, from);
        const double hi = std::min(it->second, to);
        if (hi > lo) ms += hi - lo;
    }
    return ms;
}

// How long of the time from `from` to `now` counts in a silence: all of it but the time this
// machine could not hear, and that pauses it for a bounded time only.
double heard_time(double from, double now) {
    if (!(now > from)) return 0;
    return now - from - std::min(deaf_within(from, now), dp_net_deaf_pause_max);
}

// A wait this short is the ordinary pace of a network (a frame lost and asked for again, a
// machine that plays as fast as the inputs come): only the part of a wait past it counts.
constexpr double kOrdinaryWaitMs = 250;
// A machine of the base protocol asks once for a frame lost on the way; should that request be
// lost too, it has the frame only when the sender repeats it unasked, a second or two later.
// Through a lossy network such waits are its ordinary pace. But not while it lacks no frame of
// ours: then it waits on nothing we could send, and of its waits what passes a quarter of a
// second counts, as of ours. (It may lack a frame of a third machine, which we cannot see.)
constexpr double kOrdinaryBaseWaitMs = 2500;

// Whether the machine at the other end of the link, of the base protocol, lacks no frame of
// ours: of the frames it was sent, all but those that went out once within the last second
// it has shown it took (the trip-time exchange goes to and fro all the time, and frames are
// delivered in order), and it asked for none for two seconds.
constexpr double kShownWithinMs = 1000;
constexpr double kAskedNoneForMs = 2000;
bool lacks_nothing(const dp_link& link, double now) {
    if (link.asked_time >= 0 && now - link.asked_time < kAskedNoneForMs) return false;
    const auto it = std::partition_point(link.sent.begin(), link.sent.end(), [&](const dp_link_relpacket& p) {
        return dp_link_sequence_of(p) < link.taken_through;
    });
    return it == link.sent.end() || (!it->sent_again && now - it->sent_at < kShownWithinMs);
}

// How long the match waited on the machine in the window up to `now`, past its ordinary
// waits and over the time this machine could hear. Of a machine of the base protocol, the
// part of its ordinary waits in which it lacked nothing of ours counts too.
double waited(const Watch& w, double now, bool ours) {
    const double ordinary = ours ? kOrdinaryWaitMs : kOrdinaryBaseWaitMs;
    const double lo = now - dp_net_wait_window;
    double idle = 0;
    if (!ours) {
        for (const Wait& s : w.waits) idle += s.from >= lo ? s.idle : 0;
    }
    double all = idle;
    for (const Wait& s : w.waits) all += std::max(0.0, s.to - std::max(s.from + ordinary, lo));
    // Within the bound, deafness cannot matter: no need to weigh it.
    if (all <= dp_net_wait_window / 2) return all;
    double ms = idle;
    for (const Wait& s : w.waits) {
        const double from = std::max(s.from + ordinary, lo);
        if (s.to > from) ms += s.to - from - deaf_within(from, s.to);
    }
    return ms;
}

// The link of the machine among the current links (null: none).
const dp_link* link_of(double uid) {
    for (const dp_link_ref& l : g_dp_net_current_list) {
        if (l && rt::eq(l->uid, uid)) return l.get();
    }
    return nullptr;
}

// The match waits on the machine since the last update: of a machine of the base protocol
// that lacks nothing of ours, the time within its ordinary wait past a quarter of a second
// that this machine could hear is noted as idle.
void note_idle(Wait& s, double uid, double now) {
    const dp_link* link = link_of(uid);
    if (!link || dp_net_is_ours(*link) || !lacks_nothing(*link, now)) return;
    const double lo = std::max({g_updated_at, s.from + kOrdinaryWaitMs});
    const double hi = std::min(now, s.from + kOrdinaryBaseWaitMs);
    if (hi > lo) s.idle += hi - lo - deaf_within(lo, hi);
}

// When the machine went quiet here: its latest input came then (none since the watch started:
// when the watch started).
double quiet_since(double uid) {
    const auto it = g_input_at.find(uid);
    return it == g_input_at.end() ? g_watch_from : it->second;
}

// The wait, cut short at `at` (which falls within it). Its idle time is kept as a sum, not where
// it fell, so all of its ordinary part past `at` that this machine could hear is taken off it:
// none of the idle time that may lie past `at` is kept.
Wait cut_at(Wait s, double at) {
    const double lo = std::max(at, s.from + kOrdinaryWaitMs);
    const double hi = std::min(s.to, s.from + kOrdinaryBaseWaitMs);
    if (hi > lo) s.idle = std::max(0.0, s.idle - (hi - lo - deaf_within(lo, hi)));
    s.to = at;
    return s;
}

// The machine's waits from `since` on are forgotten, and its silence counts afresh from `now`.
void forgive_since(Watch& w, double since, double now) {
    while (!w.waits.empty() && w.waits.back().from >= since) w.waits.pop_back();
    if (!w.waits.empty() && w.waits.back().to > since)
        w.waits.back() = cut_at(w.waits.back(), since);
    w.fed_at = now;
    w.waiting = false;
}

bool in_match_with_slots(const dp_link& link) {
    return g_dp_flow_is_active && dp_net_holds_slots(link.uid);
}

}  // namespace

void dp_net_hearing_reset() {
    g_watch_from = dp_getTimer();
    g_updated_at = g_watch_from;
    g_deaf.clear();
    g_input_at.clear();
    g_watch.clear();
}

void dp_net_hearing_forgive(double departed, double now) {
    const double since = quiet_since(departed);
    for (auto& [uid, w] : g_watch) {
        if (!rt::eq(uid, departed)) forgive_since(w, since, now);
    }
}

void dp_net_hearing_forgive_machine(double uid, double leaver, double now) {
    forgive_since(watch_of(uid), quiet_since(leaver), now);
}

void dp_net_deaf(double from, double to) {
    if (!(to > from)) return;
    if (!g_deaf.empty() && from <= g_deaf.back().second) {
        g_deaf.back().second = std::max(g_deaf.back().second, to);
        g_deaf.back().first = std::min(g_deaf.back().first, from);
    } else {
        g_deaf.emplace_back(from, to);
    }
    while (!g_deaf.empty() &&
           (g_deaf.size() > kDeafSpansMax || g_deaf.front().second < to - kDeafKeptMs)) {
        g_deaf.pop_front();
    }
}

void dp_net_input_heard(double uid) {
    const double now = dp_getTimer();
    g_input_at[uid] = now;
    // The match moves on: a wait, if any, ends here; the next starts afresh.
    Watch& w = watch_of(uid);
    w.fed_at = now;
    w.waiting = false;
}

double dp_net_input_time(double uid) {
    const auto it = g_input_at.find(uid);
    return it == g_input_at.end() ? -1 : it->second;
}

void dp_net_hearing_update(double now) {
    if (!g_dp_flow_is_active) return;
    // By uid: whether every player of the machine has its input for the next frame here.
    std::map<double, bool> fed;
    for (const dp_player_ref& p : g_dp_player_list) {
        if (!p || rt::eq(p->uid, g_dp_local_uid)) continue;
        const auto [it, fresh] = fed.try_emplace(p->uid, true);
        if (p->stateQueue.empty()) it->second = false;
    }
    for (const auto& [uid, all_fed] : fed) {
        Watch& w = watch_of(uid);
        if (all_fed) {
            w.fed_at = now;
            w.waiting = false;
        } else {
            if (w.waiting) {
                w.waits.back().to = now;
            } else {
                w.waits.push_back(Wait{std::max(w.fed_at, g_watch_from), now, 0});
                w.waiting = true;
            }
            note_idle(w.waits.back(), uid, now);
        }
        while (!w.waits.empty() && w.waits.front().to < now - dp_net_wait_window) {
            w.waits.pop_front();
        }
    }
    g_updated_at = now;
}

bool dp_net_holds_slots(double uid) {
    return dp_player_count_uid(uid) > 0;
}

double dp_net_frame_silence(const dp_link& link, double now) {
    return heard_time(std::max(link.last_receive_time, g_watch_from), now);
}

double dp_net_input_silence(double uid, double now) {
    const auto it = g_watch.find(uid);
    if (it == g_watch.end() || !it->second.waiting) return 0;
    return heard_time(std::max(it->second.fed_at, g_watch_from), now);
}

double dp_net_silence(const dp_link& link, double now) {
    if (!in_match_with_slots(link)) return dp_net_frame_silence(link, now);
    return dp_net_input_silence(link.uid, now);
}

bool dp_net_gone(const dp_link& link, double now) {
    if (link.destroyed || dp_net_silence(link, now) > dp_net_silence_limit) return true;
    if (!in_match_with_slots(link)) return false;
    const auto it = g_watch.find(link.uid);
    return it != g_watch.end() && waited(it->second, now, dp_net_is_ours(link)) > dp_net_wait_window / 2;
}
