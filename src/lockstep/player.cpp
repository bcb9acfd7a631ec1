/*
 * Manages the players in the lobby slot table and the input states, buffers and texts each one
 * holds. States and buffers are released explicitly, through dp_player_destroy or
 * dp_player_destroyStates, before their references are dropped. Position in the list is the slot
 * number, so emptied slots stay as null and the list shrinks only from its end.
 */
#include "lockstep/player.h"

#include <algorithm>
#include <cmath>

#include "lockstep/globals.h"
#include "runtime/buffer.h"
#include "runtime/debug.h"

void dp_player_init() {
    // Destroys nothing, unlike dp_player_reset, so it suits start-up, when the restart hook has
    // already let the old players go.
    g_dp_player_list.clear();
}

dp_player_ref dp_player_create() {
    auto p = std::make_shared<dp_player>();
    dp_player_new(*p);
    return p;
}

void dp_player_new(dp_player& p) {
    p.inSync = true;
    p.destroyed = false;
    p.viewed = false;
    p.bufferQueue.clear();
    p.textQueue.clear();
    p.previousState = nullptr;
    p.currentState = nullptr;
    p.polled = dp_state_create();
    p.polledPrevious = dp_state_create();
    p.stateQueue.clear();
    p.inputScheme = nullptr;
    p.alias = "";
    // Differs from the default g_dp_local_uid of 0, so a new player does not pass for a local one
    // before it gets its uid.
    p.uid = -1;
}

void dp_player_destroy(dp_player& p) {
    if (p.destroyed) {
        rt::show_error("Trying to destroy a Player for a second time.", false);
        return;
    }
    p.destroyed = true;
    if (p.polledPrevious) {
        dp_state_destroy(*p.polledPrevious);
        p.polledPrevious = nullptr;
    }
    if (p.polled) {
        dp_state_destroy(*p.polled);
        p.polled = nullptr;
    }
    // The queues, the played states and the waiting buffers and texts.
    dp_player_destroyStates(p);
}

// Leaves polled and polledPrevious alone: dp_flow_start calls this on players that go on living,
// then refills stateQueue with one blank state per frame of delay.
void dp_player_destroyStates(dp_player& p) {
    while (!p.stateQueue.empty()) {
        dp_state_destroy(*p.stateQueue.back());
        p.stateQueue.pop_back();
    }
    if (p.currentState) {
        dp_state_destroy(*p.currentState);
        p.currentState = nullptr;
    }
    if (p.previousState) {
        dp_state_destroy(*p.previousState);
        p.previousState = nullptr;
    }
    while (!p.bufferQueue.empty()) {
        // The queue holds plain buffer ids, so each must be deleted before it is popped or the
        // buffer would leak.
        rt::buffer_delete(p.bufferQueue.back());
        p.bufferQueue.pop_back();
    }
    p.textQueue.clear();
}

void dp_player_reset() {
    const size_t n = g_dp_player_list.size();
    for (size_t i = 0; i < n; ++i) {
        if (g_dp_player_list[i]) dp_player_destroy(*g_dp_player_list[i]);
    }
    g_dp_player_list.clear();
}

double dp_player_set_count(double n) {
    // Slot indices travel as one byte, so no lobby can use more than 256 slots; a larger
    // count (from a faulty message, say) is held there instead of exhausting memory.
    const double want = std::isnan(n) ? 0 : std::min(n, 256.0);
    size_t size = g_dp_player_list.size();
    // Going from 4 slots to 2 destroys slot 3, then slot 2; the remaining players keep their slot
    // numbers.
    while (static_cast<double>(size) > want) {
        --size;
        if (g_dp_player_list[size]) dp_player_destroy(*g_dp_player_list[size]);
        g_dp_player_list.erase(g_dp_player_list.begin() + static_cast<std::ptrdiff_t>(size));
    }
    while (static_cast<double>(size) < want) {
        g_dp_player_list.push_back(nullptr);
        ++size;
    }
    return n;
}

dp_player_ref dp_player_at(double slot) {
    // NaN fails both range comparisons below and would reach the index cast, so it is caught
    // first. Fractions are cut off: 1.9 means slot 1.
    if (std::isnan(slot)) return nullptr;
    const double i = std::trunc(slot);
    if (i < 0 || i >= static_cast<double>(g_dp_player_list.size())) return nullptr;
    return g_dp_player_list[static_cast<size_t>(i)];
}
