/*
 * Answers questions about the slot table by scanning it or looking up one slot, and changes
 * nothing but a local player's scheme. The counts and finds share two templates that take the kind
 * of player as a test, so both skip empty slots in the same way. Local and remote are decided by
 * comparing a player's uid with g_dp_local_uid at the time of the call.
 */
#include "lockstep/player_query.h"

#include <cmath>

#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "runtime/real.h"

namespace {

bool is_local(const dp_player& p) {
    return rt::eq(p.uid, g_dp_local_uid);
}
bool is_remote(const dp_player& p) {
    return !rt::eq(p.uid, g_dp_local_uid);
}
bool any(const dp_player&) {
    return true;
}
bool viewed(const dp_player& p) {
    return p.viewed;
}

// Counts and finds take the kind of player they look for as a test of one player.
template <class Kind>
double count(Kind kind) {
    double n = 0;
    for (const dp_player_ref& p : g_dp_player_list) {
        if (p && kind(*p)) n += 1;
    }
    return n;
}

// Slots are walked in order and k drops by one at each match. If only slots 1 and 3 match, k = 1
// becomes 0 at slot 1 and slot 3 is returned. A k of 0.5 steps past zero without equalling it and
// gives -1.
template <class Kind>
double find(double k, Kind kind) {
    if (rt::lt(k, 0)) return -1;
    const size_t n = g_dp_player_list.size();
    for (size_t i = 0; i < n; ++i) {
        const dp_player_ref& p = g_dp_player_list[i];
        if (!p || !kind(*p)) continue;
        if (rt::eq(k, 0)) return static_cast<double>(i);
        k -= 1;
    }
    return -1;
}

}  // namespace

double dp_player_count_total() {
    return static_cast<double>(g_dp_player_list.size());
}
double dp_player_count_active() {
    return count(any);
}
double dp_player_count_local() {
    return count(is_local);
}
double dp_player_count_remote() {
    return count(is_remote);
}

double dp_player_count_uid(double uid) {
    return count([uid](const dp_player& p) { return rt::eq(p.uid, uid); });
}

// The viewed flags count only while a match runs.
double dp_player_count_viewed() {
    return g_dp_flow_is_active ? count(viewed) : dp_player_count_local();
}

double dp_player_find_active(double k) {
    return find(k, any);
}
double dp_player_find_local(double k) {
    return find(k, is_local);
}
double dp_player_find_remote(double k) {
    return find(k, is_remote);
}

// Outside a match the table is not consulted: k 0 gives slot 0 whoever is in it, so the answer
// does not prove that a player is there.
double dp_player_find_viewed(double k) {
    if (g_dp_flow_is_active) return find(k, viewed);
    return rt::eq(k, 0) ? 0 : -1;
}

// The 0 for no player differs from the -1 that a fresh record holds.
double dp_player_get_uid(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    return p ? p->uid : 0;
}

std::string dp_player_get_alias(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    return p ? p->alias : std::string();
}

std::shared_ptr<dp_scheme> dp_player_get_scheme(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    return p ? p->inputScheme : nullptr;
}

// A 0 can mean an empty slot or a player with no state in the current frame, as when its queue ran
// dry.
double dp_player_get_seed(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    return p && p->currentState ? p->currentState->seed : 0;
}

// The range is checked before the cast, since converting NaN or a negative number to size_t is
// undefined; NaN needs its own test because it passes both comparisons. An i of 1.9 gives the
// second state. The caller shares the queued record, so writing to it changes what will be played.
dp_state_ref dp_player_get_state(double slot, double i) {
    const dp_player_ref p = dp_player_at(slot);
    if (!p || std::isnan(i) || i < 0 || i >= static_cast<double>(p->stateQueue.size())) {
        return nullptr;
    }
    return p->stateQueue[static_cast<size_t>(i)];
}

double dp_player_get_state_count(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    return p ? static_cast<double>(p->stateQueue.size()) : 0;
}

bool dp_player_is_active(double slot) {
    return dp_player_at(slot) != nullptr;
}
bool dp_player_is_empty(double slot) {
    return dp_player_at(slot) == nullptr;
}

bool dp_player_is_local(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    return p && is_local(*p);
}

// Not the negation of dp_player_is_local: for an empty slot both are false.
bool dp_player_is_remote(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    return p && is_remote(*p);
}

bool dp_player_is_viewed(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    return p && p->viewed;
}

double dp_player_get_isLocal(const dp_player& player) {
    return is_local(player) ? 1 : 0;
}
double dp_player_get_isRemote(const dp_player& player) {
    return is_remote(player) ? 1 : 0;
}

std::shared_ptr<dp__Player_ActivePlayerIterator> dp_player_get_activePlayers() {
    return dp__Player_ActivePlayerIterator_create(g_dp_player_list);
}

// A null scheme is accepted and puts the player back on the default bindings.
bool dp_player_set_scheme(double slot, const std::shared_ptr<dp_scheme>& scheme) {
    const dp_player_ref p = dp_player_at(slot);
    if (!p || !is_local(*p)) return false;
    p->inputScheme = scheme;
    return true;
}
