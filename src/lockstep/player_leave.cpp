/*
 * Holds the machines that are leaving a match, first as entries due at a frame ahead and then as
 * records of those gone, and takes their players out of the slot table. A notice enters through
 * dp_player_leave_at, which acts at once or parks an entry; dp_flow_apply_departures later passes
 * the due entries to leave_now. The queries read both lists, so a departure applied in a running
 * match still answers until dp_player_leave_clear.
 */
#include "lockstep/player_leave.h"

#include <vector>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/queries.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

struct Leaving {
    double uid;
    double frame;
    double heard_at;  // when this machine heard of it
};
std::vector<Leaving> g_leaving;
// The machines whose players left during this match, and the frame they left at.
std::vector<Leaving> g_left;

void leave_now(double uid, double heard_at) {
    if (g_dp_flow_is_active) {
        // Dropping an older record of the uid first keeps one entry per machine, so
        // dp_player_leaves_at can stop at its first match.
        std::erase_if(g_left, [uid](const Leaving& l) { return rt::eq(l.uid, uid); });
        g_left.push_back({uid, g_dp_current_frame, heard_at});
    }
    // The callback may resize the table: slots it adds are not visited, and the second test stops
    // the loop when it has shrunk.
    const size_t n = g_dp_player_list.size();
    for (size_t i = 0; i < n && i < g_dp_player_list.size(); ++i) {
        // A counted reference, not a view into the table, keeps the record alive if the callback
        // empties the slot.
        const dp_player_ref p = g_dp_player_list[i];
        if (!p || !rt::eq(p->uid, uid)) continue;
        if (g_dp_flow_is_active && dp_funcValid(g_dp_player_on_departure)) {
            g_dp_player_on_departure(static_cast<int>(i));
        }
        if (!p->destroyed) dp_player_destroy(*p);
        // The callback may have changed the table; empty the slot only if it still holds
        // this player.
        if (i < g_dp_player_list.size() && g_dp_player_list[i] == p) g_dp_player_list[i] = nullptr;
    }
}

}  // namespace

// With a delay of 3, a machine that played 100 frames polled last in frame 99; that state is
// played in frame 102, so it leaves at 103.
double dp_player_leave_frame(double frames) {
    // The flow pre-fills `delay` empty states, so even a machine that left before its first
    // frame covers frames 0 .. delay - 1.
    return (frames > 0 ? frames : 0) + g_dp_flow_delay;
}

void dp_player_leave_at(double uid, double frame) {
    if (!g_dp_flow_is_active || frame <= g_dp_current_frame) {
        leave_now(uid, dp_getTimer());
        // A pending entry left behind would apply the same departure again at its later frame.
        std::erase_if(g_leaving, [uid](const Leaving& l) { return rt::eq(l.uid, uid); });
        return;
    }
    for (Leaving& l : g_leaving) {
        if (rt::eq(l.uid, uid)) {
            // Only the frame moves; heard_at keeps the time of the first notice.
            l.frame = frame;
            return;
        }
    }
    g_leaving.push_back({uid, frame, dp_getTimer()});
    if (rt::truthy(g_dp_debug_state)) {
        trace("u" + rt::string(uid) + " leaves at frame " + rt::string(frame) + ".");
    }
}

bool dp_player_is_leaving(double uid) {
    for (const Leaving& l : g_leaving) {
        if (rt::eq(l.uid, uid)) return true;
    }
    return false;
}

double dp_player_leaves_at(double uid) {
    for (const std::vector<Leaving>* list : {&g_leaving, &g_left}) {
        for (const Leaving& l : *list) {
            if (rt::eq(l.uid, uid)) return l.frame;
        }
    }
    return -1;
}

double dp_player_leave_heard_at(double frame) {
    double first = -1;
    for (const std::vector<Leaving>* list : {&g_leaving, &g_left}) {
        for (const Leaving& l : *list) {
            if (l.frame >= frame && (first < 0 || l.heard_at < first)) first = l.heard_at;
        }
    }
    return first;
}

std::vector<double> dp_player_leavers_from(double frame) {
    std::vector<double> out;
    for (const std::vector<Leaving>* list : {&g_leaving, &g_left}) {
        for (const Leaving& l : *list) {
            if (l.frame >= frame) out.push_back(l.uid);
        }
    }
    return out;
}

void dp_flow_apply_departures() {
    if (g_leaving.empty()) return;
    std::vector<Leaving> due;
    // Due entries leave the list before leave_now runs, because a departure callback may call
    // dp_player_leave_at and change g_leaving during the loop.
    std::erase_if(g_leaving, [&due](const Leaving& l) {
        if (l.frame > g_dp_current_frame) return false;
        due.push_back(l);
        return true;
    });
    for (const Leaving& l : due) leave_now(l.uid, l.heard_at);
}

void dp_player_leave_clear() {
    g_leaving.clear();
    g_left.clear();
}
