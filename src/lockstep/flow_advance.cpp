// One lock-step frame. Every peer runs the same frames on the same inputs: the check value of
// frame F rides in the states polled in F, and those are played everywhere in F + delay, where
// the values are compared; a machine whose value differs has diverged and is dropped.
//
// The frame's network part (the local states sent, a dropped machine's link closed) lies with
// the network layer, which plays the frame: dp_flow_play, its part, dp_flow_finish.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "input/devices.h"
#include "input/trace.h"
#include "lockstep/checksum.h"
#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/player_leave.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "lockstep/random.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

// The frame's check value: the game's own hash of its state when it gives one, else one draw
// of the shared generator, taken in every frame so every peer consumes it alike.
void compute_check_value() {
    if (!dp_funcValid(g_dp_flow_on_state_hash)) {
        const double r = dp_random();
        g_dp_flow_currentSeed = std::floor(r * 2147483647);
        return;
    }
    if (!g_dp_flow_hashBuffer) g_dp_flow_hashBuffer = rt::buffer_create(128, rt::buffer_grow, 1);
    const int buf = *g_dp_flow_hashBuffer;
    rt::buffer_seek(buf, rt::buffer_seek_start, 0);
    g_dp_flow_on_state_hash(buf);
    g_dp_flow_currentSeed = dp_crc32(buf, 0, rt::buffer_tell(buf));
}

// The check value the slot's player played this frame; none when the slot is empty or the
// player has no current state.
const dp_state* played(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    return p && p->currentState ? p->currentState.get() : nullptr;
}

// Every player of the machine with this uid leaves the match, as seen from here: each of its
// slots is reported to the game while it still holds the player, then emptied.
void drop_machine(double uid, size_t n) {
    for (size_t j = 0; j < n; ++j) {
        const dp_player_ref p = dp_player_at(static_cast<double>(j));
        if (!p || !rt::eq(p->uid, uid)) continue;
        if (dp_funcValid(g_dp_player_on_departure)) g_dp_player_on_departure(static_cast<int>(j));
        // The callback may have changed the table; empty the slot only if it still holds
        // this player.
        if (!p->destroyed) dp_player_destroy(*p);
        if (j < g_dp_player_list.size() && g_dp_player_list[j] == p) g_dp_player_list[j] = nullptr;
    }
}

// The uids of the machines dropped.
std::vector<double> check_desync(size_t n) {
    double ref = dp_player_find_local();
    if (ref < 0) ref = dp_player_find_active();
    if (ref < 0) return {};
    const dp_state* ref_state = played(ref);
    if (!ref_state) return {};
    const double value = ref_state->seed;

    for (size_t i = 0; i < n; ++i) {
        const dp_player_ref p = dp_player_at(static_cast<double>(i));
        if (p && !p->inSync && p->currentState && rt::eq(p->currentState->seed, value)) {
            p->inSync = true;
        }
    }
    // A player already on its way out is not weighed: its machine may have played on with a
    // machine the others let go (it cannot follow their departure, and is let go with it), and
    // every machine plays its inputs alike up to the frame it leaves at.
    auto diverged = [value](const dp_player_ref& p) {
        return p && p->inSync && p->currentState && !rt::eq(p->currentState->seed, value) &&
               !dp_player_is_leaving(p->uid);
    };
    bool any = false;
    for (size_t i = 0; i < n && !any; ++i) any = diverged(dp_player_at(static_cast<double>(i)));
    if (!any) return {};

    if (dp_funcValid(g_dp_flow_on_desync)) g_dp_flow_on_desync();
    std::vector<double> dropped;
    for (size_t i = 0; i < n; ++i) {
        const dp_player_ref p = dp_player_at(static_cast<double>(i));
        if (!diverged(p)) continue;
        p->inSync = false;
        if (!g_dp_flow_drop_on_desync) continue;
        dropped.push_back(p->uid);
        drop_machine(p->uid, n);
    }
    return dropped;
}

}  // namespace

std::vector<double> dp_flow_play() {
    dp_input_next();
    compute_check_value();

    const size_t n = g_dp_player_list.size();
    for (size_t i = 0; i < n; ++i) {
        if (const dp_player_ref p = dp_player_at(static_cast<double>(i))) {
            dp_player_next(*p, static_cast<int>(i));
        }
    }

    std::vector<double> dropped;
    if (dp_get_is_online() && g_dp_flow_detect_desyncs) dropped = check_desync(n);
    if (dp_funcValid(g_dp_flow_on_input)) g_dp_flow_on_input();
    return dropped;
}

void dp_flow_finish() {
    dp_flow_count_frame();
    if (rt::truthy(g_dp_debug_frames)) trace("Frame " + rt::string(g_dp_current_frame));

    dp_flow_activateGame();
    if (dp_funcValid(g_dp_flow_on_frame)) g_dp_flow_on_frame();
}

void dp_flow_count_frame() {
    g_dp_current_frame += 1;
    g_dp_current_time = std::floor((1000 / g_dp_framerate) * g_dp_current_frame);
}
