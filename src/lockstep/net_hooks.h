// The link layer sits above the lock-step core: it reads the core's players and states, and
// the core reaches the links, the lobby and the hub only through these hooks, which the link
// layer installs when it starts (dp_net_install). Until then the core acts as a machine with
// no links, no lobby and no hub: sends go nowhere, no socket opens, and a released slot is
// emptied as it is offline.
//
// The hooks are an installation, not library state: dp_init and dp_reset leave them alone.
#pragma once

#include <memory>
#include <string>

struct dp_link;

// A link's trip times, in milliseconds.
struct dp_link_times {
    double rtt = 0;  // last measured round trip (-1 until measured)
    double mtt = 0;  // largest round trip the peer reported
    double att = 0;  // average trip time
};

struct dp_net_hooks {
    // Module start-up, run by dp_init_func.
    void (*dp_lobby_init)() = nullptr;
    void (*dp_net_init)() = nullptr;
    void (*dp_hub_init)() = nullptr;
    // The library reset's parts.
    void (*dp_lobby_reset)() = nullptr;
    void (*dp_net_reset)() = nullptr;
    void (*dp_hub_reset)() = nullptr;
    void (*dp_hub_close)() = nullptr;
    // The lobby.
    void (*dp_lobby_open)() = nullptr;
    void (*dp_lobby_slot_release)(int slot) = nullptr;
    void (*dp_lobby_set_input_delay)(double frames) = nullptr;
    // Sockets and links.
    bool (*dp_net_host)(int port) = nullptr;
    bool (*dp_net_join)(const std::string& address, int port) = nullptr;
    int (*dp_net_current_send)(int buffer, int size) = nullptr;
    std::shared_ptr<dp_link> (*dp_link_list_findUID)(double uid) = nullptr;  // over this
                                                                            // machine's links
    bool (*dp_link_send)(const std::shared_ptr<dp_link>& link, int buffer, int size) = nullptr;
    void (*dp_link_destroy)(const std::shared_ptr<dp_link>& link, bool notify) = nullptr;
    void (*dp_link_list_remove)(const std::shared_ptr<dp_link>& link) = nullptr;
    dp_link_times (*dp_link_get_times)(const dp_link& link) = nullptr;
    bool (*dp_link_get_connecting)(const dp_link& link) = nullptr;
    // The per-step services and the networking event (the frame flow's drivers call them).
    void (*dp_net_update)() = nullptr;
    void (*dp_net_handle)(int kind, const std::string& ip, double port, int socket, int buffer,
                          int size) = nullptr;
    void (*dp_lobby_update)() = nullptr;
};

inline dp_net_hooks g_dp_net_hooks;

// The core's calls into the link layer, each falling back to the no-link behaviour.
void dp_hook_lobby_init();
void dp_hook_net_init();
void dp_hook_hub_init();
void dp_hook_lobby_reset();
void dp_hook_net_reset();
void dp_hook_hub_reset();
void dp_hook_hub_close();
void dp_hook_lobby_open();
void dp_hook_lobby_slot_release(int slot);
void dp_hook_lobby_set_input_delay(double frames);
bool dp_hook_net_host(int port);
bool dp_hook_net_join(const std::string& address, int port);
int dp_hook_net_current_send(int buffer, int size);
std::shared_ptr<dp_link> dp_hook_link_find_uid(double uid);
bool dp_hook_link_send(const std::shared_ptr<dp_link>& link, int buffer, int size);
void dp_hook_link_destroy(const std::shared_ptr<dp_link>& link, bool notify);
void dp_hook_link_list_remove(const std::shared_ptr<dp_link>& link);
dp_link_times dp_hook_link_times(const dp_link& link);
bool dp_hook_link_connecting(const dp_link& link);
void dp_hook_net_update();
void dp_hook_net_handle(int kind, const std::string& ip, double port, int socket, int buffer,
                        int size);
void dp_hook_lobby_update();
