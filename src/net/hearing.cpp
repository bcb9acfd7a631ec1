#include "net/hearing.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <limits>
#include <map>
#include <utility>

#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/queries.h"
#include "net/link.h"
#include "net/silence.h"
#include "runtime/real.h"

namespace {

// The spans this machine could not hear, oldest first, none overlapping. A span that goes on
// (a steady flood) grows at its end, so the list stays short; the oldest go past a bound, far
// older than any silence still being counted.
std::deque<std::pair<double, double>> g_deaf;
constexpr std::size_t kDeafSpansMax = 4096;
constexpr double kDeafKeptMs = 600000;

// When the watch started: nobody's silence counts from before it.
double g_watch_from = 0;
// By uid: when its latest input state was queued, and when it was last seen not silent (an
// input queued, or its input for the next frame already here).
std::map<double, double> g_input_at;
std::map<double, double> g_fed_at;

double deaf_within(double from, double to) {
    double ms = 0;
    for (const auto& [a, b] : g_deaf) {
        const double lo = std::max(a, from);
        const double hi = std::min(b, to);
        if (hi > lo) ms += hi - lo;
    }
    return ms;
}

// The machine's players, and whether each has its input for the next frame here.
bool holds_slots(double uid, bool& all_fed) {
    bool any = false;
    all_fed = true;
    for (const dp_player_ref& p : g_dp_player_list) {
        if (!p || !rt::eq(p->uid, uid)) continue;
        any = true;
        if (p->stateQueue.empty()) all_fed = false;
    }
    return any;
}

double stamp(const std::map<double, double>& at, double uid) {
    const auto it = at.find(uid);
    return it == at.end() ? -std::numeric_limits<double>::infinity() : it->second;
}

// When the machine was last heard by what only it can send, and for how long past that its
// acknowledgements and requests still count.
double heard(double own, const dp_link& link) {
    own = std::max(own, g_watch_from);
    return std::max(own, std::min(link.last_control_time, own + dp_net_control_grace));
}

}  // namespace

void dp_net_hearing_reset() {
    g_watch_from = dp_getTimer();
    g_deaf.clear();
    g_input_at.clear();
    g_fed_at.clear();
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
    g_fed_at[uid] = now;
}

double dp_net_input_time(double uid) {
    const auto it = g_input_at.find(uid);
    return it == g_input_at.end() ? -1 : it->second;
}

double dp_net_silence(const dp_link& link, double now) {
    double from = 0;
    bool fed = false;
    if (g_dp_flow_is_active && holds_slots(link.uid, fed)) {
        if (fed) {
            g_fed_at[link.uid] = now;
            return 0;
        }
        from = heard(stamp(g_fed_at, link.uid), link);
    } else {
        from = heard(link.last_receive_time, link);
    }
    if (!(now > from)) return 0;
    return now - from - deaf_within(from, now);
}

bool dp_net_gone(const dp_link& link, double now) {
    return link.destroyed || dp_net_silence(link, now) > dp_net_silence_limit;
}
