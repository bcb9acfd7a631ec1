// The lobby's branches that talk to other machines: the server announces every change of its
// slot table and input delay, a client asks the server for slots, a local player's new alias
// is announced, and chat texts and game buffers go to every current link.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "net/protocol.h"

struct dp_link;

// A peer the server introduced: a link of its own over this machine's socket, and a hello.
void dp_net_peer_announce_handle(dp_msg_reader& in);
// Over streams: the server says a newcomer will connect to this client (open a listening
// socket, once, and tell the server its port), and tells the newcomer where to connect.
void dp_net_peer_wait_handle(const std::shared_ptr<dp_link>& server, dp_msg_reader& in);
void dp_net_peer_connect_handle(dp_msg_reader& in);
// Per step on a client: the hello again on each peer link that has not heard the peer yet.
void dp_net_mesh_update();
// Whether this machine may send one more datagram of its own accord to a peer the server
// named (a hello, a trip-time probe): always once the peer has answered; to an address that has
// sent nothing, dp_net_hellos_unanswered times, then once every dp_net_hello_pace_ms at most.
// Counts it.
bool dp_net_mesh_may_greet(const dp_link& peer);
inline constexpr int dp_net_hellos_unanswered = 20;
inline constexpr double dp_net_hello_pace_ms = 2500;
// Forgets the addresses greeted without an answer (the network is reset).
void dp_net_mesh_reset();

// The server puts this machine's player in the slot, releasing whoever held it, and tells
// everyone; a client asks the server for the slot.
void dp_lobby_slot_occupy_online(double slot);
// The server tells everyone of a new slot count.
void dp_lobby_slot_count_announce(double count);
// The server tells everyone of a new input delay.
void dp_lobby_input_delay_announce(double frames);
// The server's automatic input delay from the measured trip times, once a second; false
// when the lobby is closed.
bool dp_lobby_update();
// True when the alias changed; a local player's new alias is announced to the peers online.
bool dp_player_set_alias(double slot, const std::string& alias);
// Queues the text on a local player (default: this machine's first), to ride in its next
// input state; false for an empty slot or a remote player. The text is cut as a state carries
// it (dp_state_text_cut). On the text channel's asynchronous path it goes to every current
// link at once instead, and to this machine's own callback.
bool dp_text_send(const std::string& text, std::optional<double> slot = std::nullopt);
// Chat: to every current link and to this machine's own callback, cut as the receivers cut
// it (dp_state_text_cut). Slot: the first local one by default; -1 for none.
void dp_lobby_send_message(const std::string& text, std::optional<double> slot = std::nullopt);
// A game buffer (bytes 0 .. size-1) to every current link and to this machine.
void dp_lobby_send_buffer(int buffer, std::optional<int> size = std::nullopt,
                          std::optional<double> slot = std::nullopt);
// The same to one machine; false when no current link has that uid.
bool dp_lobby_send_buffer_to(double uid, int buffer, std::optional<int> size = std::nullopt,
                             std::optional<double> slot = std::nullopt);
