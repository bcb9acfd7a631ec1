// The message codec's core: writers of the messages the link layer and its users compose,
// each rewinding the buffer (mostly the shared g_dp_out) and writing the code and the fields,
// so the message is the bytes from 0 to the write position; and the reader's guard, which
// tells a whole message from a short one. Layouts are in net/messages.h.
#pragma once

#include <memory>
#include <optional>
#include <string>

struct dp_link;

// msg_leaving: the sender's lock-step frame while its frame flow runs, else 0.
void dp_net_packet__leaving(int buffer, double frame);
// msg_rtt with the trip-time report for the link it goes on: the largest round trip of this
// machine's links to the other players (the link's own machine and this one left out), or,
// while some of them are unmeasured, minus the mask of their slots.
void dp_net_packet__rtt(int buffer, const dp_link* link);
// msg_auth: the game's name and version, the password, the uid (by default this machine's,
// or -1 while it has none) and the alias (empty for a probe, uid -2).
void dp_net_packet__auth(int buffer, std::optional<double> uid = std::nullopt);
void dp_net_packet__slot_alias(int buffer, double slot, const std::string& alias);
void dp_net_packet__slot_count(int buffer, double count);
void dp_net_packet__slot_release(int buffer, double slot);
// The slot must hold a player: every caller fills the slot first.
void dp_net_packet__slot_update(int buffer, double slot);
void dp_net_packet__delay_change_write(int buffer, double frames);

// True when every field read from the buffer so far lay inside the message: a reader checks it
// before acting on what it read, and drops the message otherwise.
bool dp_net_read_ok(int buffer);
