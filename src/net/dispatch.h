// Dispatch of the protocol messages that arrive on current links: by the state of the match
// and this machine's role, one of four handlers takes each message (in a match, server,
// client, and the messages every machine takes whatever its role).
#pragma once

#include <memory>

#include "net/protocol.h"

struct dp_link;

// One whole message from a current link, from the buffer's position (its code byte) up to
// `end` (the buffer's size when negative).
void dp_net_current_handle(const std::shared_ptr<dp_link>& link, int buffer, int end = -1);
// Each handler reads the code itself; `in` stands at the code byte.
void dp_net_game_handle(const std::shared_ptr<dp_link>& link, dp_msg_reader& in);
void dp_net_server_handle(const std::shared_ptr<dp_link>& link, dp_msg_reader& in);
void dp_net_client_handle(const std::shared_ptr<dp_link>& link, dp_msg_reader& in);
// The messages every machine takes; `in` stands just after the code the caller read.
void dp_net_Shared_handle(const std::shared_ptr<dp_link>& link, int code, dp_msg_reader& in);
// Message 204, a player's new name: taken from the player's own machine, and on a client also
// from the server, which passes every name it takes on to its other clients.
void dp_net_slot_alias_handle(const std::shared_ptr<dp_link>& link, dp_msg_reader& in);

// Readers of the catalogue's messages, `in` just after the code byte.
// The input delay, from the server only: another peer has no say in it.
void dp_net_packet__delay_change_read(const std::shared_ptr<dp_link>& link, dp_msg_reader& in);
void dp_net_packet__chat_handle(const std::shared_ptr<dp_link>& link, dp_msg_reader& in);
// False when the message is dropped: a slot another machine owns, or a size beyond the bytes
// the message holds.
bool dp_net_packet__buffer_handle(const std::shared_ptr<dp_link>& link, dp_msg_reader& in);
// The peer at the other end of the link leaves: outside a match at once, in a match at the
// frame where its inputs run out (the frame it names, plus the input delay).
void dp_net_packet__leaving_handle(const std::shared_ptr<dp_link>& link, dp_msg_reader& in);

// A slot index from the wire that names a slot of the table; anything else is refused.
bool dp_net_slot_valid(double slot);
