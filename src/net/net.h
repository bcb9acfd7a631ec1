// The link layer's entry points that the lock-step core relies on, in their plainest form: a
// listening UDP socket for the host, and no links yet, so sending reaches nobody. The full
// link layer (reliable frames, admission, the lobby protocol, the hub) replaces this file's
// definitions and keeps these names.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lockstep/state.h"

// One link to a remote machine; the fields the core reads.
struct dp_link {
    double uid = -1;  // the remote machine's uid
    double rtt = -1;  // last measured round trip in ms; -1 until measured
    double mtt = 0;   // largest round trip the peer reported
    double att = 0;   // average trip time
    bool connecting = false;
    bool destroyed = false;
};
using dp_link_ref = std::shared_ptr<dp_link>;

// This machine's links and the links awaiting admission.
inline std::vector<dp_link_ref> g_dp_net_current_list;
inline std::vector<dp_link_ref> g_dp_net_queue_list;

// Installs the link layer under the lock-step core. Call once at program start, before the
// library starts (dp_setup).
void dp_net_install();

void dp_lobby_init();
void dp_net_init();
void dp_hub_init();
void dp_lobby_open();
void dp_lobby_close();
void dp_lobby_reset();
void dp_net_reset();
void dp_hub_reset();
void dp_hub_close();
double dp_lobby_slot_release(double slot);
bool dp_lobby_set_input_delay(double frames);

// Opens the host's listening socket; false (nothing left open) when the port is taken.
bool dp_net_host(int port);
bool dp_net_join(const std::string& address, int port);

// Sends size bytes of buffer to every link; the number of links it went to.
int dp_net_current_send(int buffer, int size);
dp_link_ref dp_link_list_findUID(const std::vector<dp_link_ref>& list, double uid);
void dp_link_list_remove(std::vector<dp_link_ref>& list, const dp_link_ref& link);
bool dp_link_send(const dp_link_ref& link, int buffer, int size);
void dp_link_destroy(const dp_link_ref& link, bool notify = false);

// The state message (kind 42, written by the core's dp_net_packet__state_write): the reader
// takes the slot byte and, when that slot holds a player of the link's machine, appends the
// state that follows to the player's queue. A state that does not fit the message is refused
// with a trace line and nothing is queued. The message ends at `end` (the buffer's size when
// negative). True when a state was queued.
bool dp_net_packet__state_read(const dp_link& link, int buffer, int end = -1);
