// Trip times: every current link carries an endless exchange of msg_rtt. Each end answers each
// one at once, so the time from its last answer to the next message is one round trip; each
// message also carries what the sender measured towards the other players, so an end learns
// the slowest path its inputs depend on (the server's automatic input delay reads it).
#pragma once

#include <memory>

#include "net/protocol.h"

struct dp_link;

// The network steps run so far: dp_net_update counts them.
inline std::int64_t g_dp_net_steps = 0;

// A received msg_rtt: the round trip since our last probe went, the peer's report, the running
// mean of the larger of the two; then the answer is owed on the same link. It goes at once
// when no msg_rtt went on the link in this network step, else in the next
// (dp_net_rtt_update); to a machine of the base protocol that the match has waited on for a
// while, once the match moves on, or a quarter of a second later. A msg_rtt that comes while
// an answer is owed is absorbed: our machines send at most one a link a step, and owe at most
// one. An answer to this end's latest probe shows the other end took every frame up to the
// probe's. A message too short to hold the report changes nothing and is not answered. A
// machine of the base protocol alone answers each at once.
void dp_net_packet__rtt_handle(const std::shared_ptr<dp_link>& link, dp_msg_reader& in);
// The link's statistics after one sample (the larger of round trip and report): the sample
// vector shifts, and att becomes the mean of up to g_dp_link_ATT_MAX + 1 samples, halves
// rounded to even.
void dp_link_add_trip_sample(dp_link& link, double rtt, double report);
// Once per update: the answers owed go (dp_net_packet__rtt_handle). Numbers may be taken
// back on a link (dp_link::gives_back) while its machine plays in the match. And the floor of each
// link's unasked repeats (dp_link::repeat_floor) is what was shown taken when its machine's last
// input came in a match (what is shown taken, outside one): trip-time answers in the name of a
// machine of the base protocol that stands still on a frame it lacks, whose one request for it was
// lost, would otherwise show that frame taken and keep it out of the repeats for as long as they go
// on. An honest one has answered no probe sent after that frame, and says its inputs all the
// while the match moves; the repeats start at the floor once it has said none for a second.
void dp_net_rtt_update(double now);
// Sends a probe on the link: the first of an exchange, or the answer to one. Every probe goes
// through here, so a link knows whether an exchange runs on it, and which frame carries its
// latest probe.
void dp_net_rtt_start(const std::shared_ptr<dp_link>& link);

// A slot's player's trip times as its machine's current link measured them: the last round
// trip (-1 until measured), the peer's report, the average; 0 for an empty slot, a local
// player or a machine without a current link.
double dp_player_get_rtt(double slot);
double dp_player_get_mtt(double slot);
double dp_player_get_att(double slot);
