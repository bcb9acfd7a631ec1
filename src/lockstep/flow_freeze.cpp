// Freezing the game between lock-step frames. The host object is spared: the library steps
// inside its events, and it must go on stepping (and receiving) while the game stands still.
// The runtime has no physics world, so the pause-physics switch (g_dp_flow_pausePhysics) has
// nothing to pause.
#include "lockstep/flow.h"
#include "lockstep/flow_globals.h"
#include "lockstep/globals.h"
#include "runtime/draw.h"
#include "runtime/real.h"
#include "runtime/world.h"

namespace {

bool mode_is(double mode) {
    return rt::eq(g_dp_flow_deactivationMode, mode);
}
bool mode_freezes() {
    return mode_is(1) || mode_is(2);
}

}  // namespace

void dp_flow_deactivateGame() {
    if (!g_dp_flow_gameIsActivated) return;
    if (mode_freezes()) {
        const rt::Instance* host = rt::instance_get(g_dp_flow_host);
        if (mode_is(2)) {
            // Mode 2 remembers who was awake (the host aside), so the un-freeze keeps the
            // game's own deactivations.
            g_dp_flow_deactivationList.clear();
            for (const rt::Instance* inst : rt::instances_of(rt::all)) {
                if (inst != host) g_dp_flow_deactivationList.push_back(inst->id());
            }
        }
        rt::instance_deactivate_all(host);
        rt::draw_enable_drawevent(false);
    }
    g_dp_flow_gameIsActivated = false;
}

void dp_flow_activateGame() {
    if (g_dp_flow_gameIsActivated) return;
    if (mode_is(1)) {
        rt::instance_activate_all();
    } else if (mode_is(2)) {
        const size_t n = g_dp_flow_deactivationList.size();
        for (size_t k = 0; k < n; ++k) {
            rt::instance_activate_object(static_cast<int>(g_dp_flow_deactivationList[k]));
        }
    }
    if (mode_freezes()) rt::draw_enable_drawevent(true);
    g_dp_flow_gameIsActivated = true;
}

void dp_flow_changeDeactivationMode(double mode) {
    if (rt::eq(mode, g_dp_flow_deactivationMode)) return;
    const bool frozen = !g_dp_flow_gameIsActivated;
    if (frozen) dp_flow_activateGame();
    g_dp_flow_deactivationMode = mode;
    if (frozen) dp_flow_deactivateGame();
}
