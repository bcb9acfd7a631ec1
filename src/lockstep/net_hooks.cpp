/*
 * Routes the core's calls to whatever functions g_dp_net_hooks holds, testing the pointer on each
 * call, so a layer installed later takes effect at once. An installed hook replaces the fallback
 * completely; the two never both run. The fallbacks either do nothing, report failure, or make the
 * small change to the shared globals that an offline machine needs.
 */
#include "lockstep/net_hooks.h"

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "runtime/real.h"

// Each call goes to the link layer when it is installed; otherwise it does what a machine
// without links would see.

void dp_hook_lobby_init() {
    if (g_dp_net_hooks.dp_lobby_init) g_dp_net_hooks.dp_lobby_init();
}

void dp_hook_net_init() {
    if (g_dp_net_hooks.dp_net_init) g_dp_net_hooks.dp_net_init();
}

void dp_hook_hub_init() {
    if (g_dp_net_hooks.dp_hub_init) g_dp_net_hooks.dp_hub_init();
}

void dp_hook_lobby_reset() {
    if (g_dp_net_hooks.dp_lobby_reset) {
        g_dp_net_hooks.dp_lobby_reset();
        return;
    }
    // Offline, closing the lobby leaves the slot table as it is.
    if (g_dp_lobby_isActive) {
        // The local uid goes back to 0 only when a lobby was really open, while the input-delay
        // flag below is cleared in either case.
        g_dp_lobby_isActive = false;
        g_dp_lobby_isLocked = false;
        g_dp_local_uid = 0;
    }
    g_dp_lobby_autoInputDelayDisabled = false;
}

void dp_hook_net_reset() {
    if (g_dp_net_hooks.dp_net_reset) {
        g_dp_net_hooks.dp_net_reset();
        return;
    }
    // Without the layer dp_hook_net_host opens no socket, so there is only remembered state to put
    // back, with -1 standing for no port.
    g_dp_net_password = "";
    g_dp_net_server_link = nullptr;
    g_dp_net_server_socket.reset();
    g_dp_net_server_port = -1;
    g_dp_net_is_server = false;
}

void dp_hook_hub_reset() {
    if (g_dp_net_hooks.dp_hub_reset) {
        g_dp_net_hooks.dp_hub_reset();
        return;
    }
    // Only the active flag changes; the message text and player totals keep their last values.
    g_dp_hub_is_active = false;
}

void dp_hook_hub_close() {
    if (g_dp_net_hooks.dp_hub_close) {
        g_dp_net_hooks.dp_hub_close();
        return;
    }
    g_dp_hub_is_active = false;
}

void dp_hook_lobby_open() {
    if (g_dp_net_hooks.dp_lobby_open) {
        g_dp_net_hooks.dp_lobby_open();
        return;
    }
    // Set before the callback so that code run from g_dp_lobby_on_start already sees an open
    // lobby.
    g_dp_lobby_isActive = true;
    if (dp_funcValid(g_dp_lobby_on_start)) g_dp_lobby_on_start();
}

void dp_hook_lobby_slot_release(int slot) {
    if (g_dp_net_hooks.dp_lobby_slot_release) {
        g_dp_net_hooks.dp_lobby_slot_release(slot);
        return;
    }
    // Offline: the player is destroyed and the slot emptied.
    if (dp_player_ref p = dp_player_at(slot)) {
        dp_player_destroy(*p);
        g_dp_player_list[static_cast<size_t>(slot)] = nullptr;
    }
}

void dp_hook_lobby_set_input_delay(double frames) {
    if (g_dp_net_hooks.dp_lobby_set_input_delay) {
        g_dp_net_hooks.dp_lobby_set_input_delay(frames);
        return;
    }
    // Without links there is nobody to tell; the host's own choice still holds.
    if (g_dp_flow_is_active || !g_dp_net_is_server) return;
    // The range starts at 1 because dp_flow_start raises a smaller delay when online. A request
    // for 0 becomes 1 and one for 300 becomes 255. If the delay is already 3, asking for 3 changes
    // nothing and leaves the flag unset.
    const double d = rt::clamp(frames, 1, 255);
    if (rt::ne(d, g_dp_flow_delay)) {
        g_dp_flow_delay = d;
        g_dp_lobby_autoInputDelayDisabled = true;
    }
}

bool dp_hook_net_host(int port) {
    if (g_dp_net_hooks.dp_net_host) return g_dp_net_hooks.dp_net_host(port);
    // The caller sees the same result as a failed bind, so it needs no separate case for a missing
    // layer.
    trace("Couldn't bind server to port " + std::to_string(port));
    return false;
}

bool dp_hook_net_join(const std::string& address, int port) {
    if (g_dp_net_hooks.dp_net_join) return g_dp_net_hooks.dp_net_join(address, port);
    trace("Failed to connect.");
    return false;
}

int dp_hook_net_current_send(int buffer, int size) {
    if (g_dp_net_hooks.dp_net_current_send) {
        return g_dp_net_hooks.dp_net_current_send(buffer, size);
    }
    return 0;
}

std::shared_ptr<dp_link> dp_hook_link_find_uid(double uid) {
    if (g_dp_net_hooks.dp_link_list_findUID) return g_dp_net_hooks.dp_link_list_findUID(uid);
    // A null result can be passed straight to the link hooks below: send, destroy and remove all
    // test the link before calling the layer.
    return nullptr;
}

bool dp_hook_link_send(const std::shared_ptr<dp_link>& link, int buffer, int size) {
    if (link && g_dp_net_hooks.dp_link_send) {
        return g_dp_net_hooks.dp_link_send(link, buffer, size);
    }
    return false;
}

void dp_hook_link_destroy(const std::shared_ptr<dp_link>& link, bool notify) {
    if (link && g_dp_net_hooks.dp_link_destroy) g_dp_net_hooks.dp_link_destroy(link, notify);
}

void dp_hook_link_list_remove(const std::shared_ptr<dp_link>& link) {
    if (link && g_dp_net_hooks.dp_link_list_remove) g_dp_net_hooks.dp_link_list_remove(link);
}

dp_link_times dp_hook_link_times(const dp_link& link) {
    if (g_dp_net_hooks.dp_link_get_times) return g_dp_net_hooks.dp_link_get_times(link);
    // Gives zero for all three times, including rtt, where -1 would mean not yet measured.
    return {};
}

bool dp_hook_link_connecting(const dp_link& link) {
    if (g_dp_net_hooks.dp_link_get_connecting) return g_dp_net_hooks.dp_link_get_connecting(link);
    return false;
}

// Without a link layer there is nothing to service and no link to hand an event to.
void dp_hook_net_update() {
    if (g_dp_net_hooks.dp_net_update) g_dp_net_hooks.dp_net_update();
}

void dp_hook_net_handle(int kind, const std::string& ip, double port, int socket, int buffer,
                        int size) {
    if (g_dp_net_hooks.dp_net_handle) {
        g_dp_net_hooks.dp_net_handle(kind, ip, port, socket, buffer, size);
    }
}

void dp_hook_lobby_update() {
    if (g_dp_net_hooks.dp_lobby_update) g_dp_net_hooks.dp_lobby_update();
}
