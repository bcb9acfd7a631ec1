/*
 * Works for the menus directly on the player table, whose length is the slot count, and leaves to
 * lobby_online.cpp what other machines must hear.
 */
#include "net/lobby.h"

#include <cmath>

#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "net/lobby_online.h"
#include "runtime/real.h"

bool dp_lobby_get_is_active() {
    return g_dp_lobby_isActive;
}

bool dp_lobby_get_is_locked() {
    return g_dp_lobby_isLocked;
}

double dp_lobby_get_slot_count() {
    return static_cast<double>(g_dp_player_list.size());
}

double dp_lobby_set_slot_count(double count) {
    const double current = dp_lobby_get_slot_count();
    if (g_dp_net_is_online && !g_dp_net_is_server) return current;
    // Clamped first, then cut to a whole number: with limits of 1 and 8, 9.5 gives 8 and 3.7 gives
    // 3.
    const double n =
        std::trunc(rt::clamp(count, g_dp_lobby_slot_count_min, g_dp_lobby_slot_count_max));
    if (rt::eq(n, current)) return current;
    dp_player_set_count(n);
    if (g_dp_net_is_online) dp_lobby_slot_count_announce(n);
    return dp_lobby_get_slot_count();
}

double dp_lobby_slot_occupy(double slot) {
    if (g_dp_net_is_online) {
        dp_lobby_slot_occupy_online(slot);
        return 0;
    }
    const double n = dp_lobby_get_slot_count();
    // The negated test also turns away NaN, which would pass a plain slot < 0.
    if (!(slot >= 0) || slot >= n || dp_player_at(slot)) return 0;
    const dp_player_ref p = dp_player_create();
    p->uid = g_dp_local_uid;
    p->alias = g_dp_player_local_alias;
    g_dp_player_list[static_cast<size_t>(slot)] = p;
    return 0;
}
