// The matchmaking hub client: a connection to a hub server that lists hosted games, probes each
// listed game for its trip time and how full it is, hosts a game publicly (listed by title) or
// privately (found by name), joins a listed game or a private one through the hub, and punches
// holes towards other machines.
//
// The hub is reached like a game server (dp_net_join: one socket, a server link, msg_auth with
// uid -1); its welcome turns that server link into the hub link, which leaves the current
// links and gets messages of its own. Every game link, probe and hole punch goes out through
// that one socket, so the address the hub sees for this machine is the one others reach.
//
// The hub link keeps the whole upkeep of a link (retries, resend requests, acknowledgements):
// a lost datagram from the hub must not hold up every later hub message for ever.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "net/link.h"

// One game the hub listed.
struct dp_hub_link {
    double uid = 0;  // the game's uid at the hub
    std::string title;
    std::string url;  // the host's address, as the hub saw it
    double port = 0;
    std::optional<int> socket;  // the hub link's socket when the entry came
    double rtt = 0;             // probe trip time in ms; 0 until answered, and while a probe is out
    double probe_start = 0;     // when the pending probe went out; 0 when none is pending
    // A probe is out: its start time alone cannot say so, as a probe may go out at time 0.
    bool probe_pending = false;
    double slots_taken = 0;
    double slots_total = 0;
};
using dp_hub_link_ref = std::shared_ptr<dp_hub_link>;

// The hub's list in arrival order, and the uids already hole-punched on this connection.
inline std::vector<dp_hub_link_ref> g_dp_hub_entries;
inline std::set<double> g_dp_hub_holepunched;

// Bounds on what a hub can make this machine keep: entries beyond the first this many are
// dropped (each would cost a probe), and punched uids beyond this many are not remembered.
inline constexpr std::size_t dp_hub_entries_max = 1024;
// An entry's title is cut to this many bytes; an entry whose address is longer (a host name
// has at most 253 characters) is dropped.
inline constexpr std::size_t dp_hub_title_max = 128;
inline constexpr std::size_t dp_hub_url_max = 253;
inline constexpr std::size_t dp_hub_holepunched_max = 4096;

// The link's uid once the hub has welcomed it.
inline constexpr double dp_hub_link_uid = -9000;

dp_hub_link_ref dp_hub_link_create(double uid, const std::string& title, const std::string& url,
                                   double port, std::optional<int> socket);
void dp_hub_link_new(dp_hub_link& entry, double uid, const std::string& title,
                     const std::string& url, double port, std::optional<int> socket);

// --- Life cycle ---
// Resets the library and connects to g_dp_hub_url:g_dp_hub_port; false when that failed at once.
bool dp_join_hub();
// Whether this server link is the one dp_join_hub opened to ask the hub.
bool dp_hub_asked(const dp_link_ref& link);
void dp_hub_init();
// Closes the connection when the hub is active.
void dp_hub_reset();
// Tells the hub we leave, closes its socket unless a lobby or a match still uses it, and puts
// the connection's state back to its start values.
void dp_hub_close();
// The hub link's upkeep, once per step with the other links'.
void dp_hub_update();

// --- Receiving ---
// The welcome (the message's code already read), on the server link of a hub join: that link
// becomes the hub link and the game list is requested.
void dp_hub_welcome(const dp_link_ref& link, int buffer);
// One whole message on the hub link, from the buffer's position.
void dp_hub_handle(const dp_link_ref& link, int buffer);
// A listed game's answer to our probe (the code already read): two counts, occupied and total.
void dp_hub_probe_reply(const dp_link& link, int buffer);

// --- List and probes ---
void dp_hub_refresh_entries();
void dp_hub_ping_entries();
void dp_hub_link_ping(dp_hub_link& entry);
bool dp_hub_is_loading_entries();

// --- Hosting and joining ---
void dp_hub_host_public(const std::string& title);
void dp_hub_host_private(const std::string& name);
void dp_hub_host_stop();
void dp_hub_join_private(const std::string& name);
// Joins the listed game at that index; false when there is none, when this machine is in a
// lobby or joining one already, or when the request did not go out.
bool dp_hub_join_public(double index);

// --- Hole punching: a one-byte datagram that opens the way through a NAT ---
void dp_hub_holepunch(const std::string& url, double port, std::optional<int> socket);
// Once per uid and connection.
void dp_hub_holepunchExt(double uid, const std::string& url, double port);

// --- The list, by index; an index that holds no entry gives the value in brackets ---
double dp_hub_get_entry_count();
double dp_hub_get_entry_uid(double index);                        // 0
std::optional<std::string> dp_hub_get_entry_title(double index);  // none
std::string dp_hub_get_entry_url(double index);                   // ""
double dp_hub_get_entry_port(double index);                       // 0
double dp_hub_get_entry_rtt(double index);                        // 0
double dp_hub_get_entry_slots_taken(double index);                // 0
double dp_hub_get_entry_slots_total(double index);                // 0
