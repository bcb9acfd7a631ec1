// What a link may send that nothing from the other end asked for in so many bytes: frames sent
// again (on request or unasked), datagrams that go unanswered (join requests and admissions said
// again) and the link layer's own control messages (acknowledgements, said again a few
// times each, and requests for missing frames). Until the other end has shown it receives what we
// send (link_proof.h), such bytes stay within a few times the bytes that came from its address,
// plus an allowance that covers an honest join: so a forger who sends in a victim's name makes us
// send the victim no more than a few times what the forger sent. Frames sent for the first time are
// not counted: each one answers something the match or the lobby did. Nor are hellos: the mesh
// bounds them per address (dp_net_mesh_may_greet), a byte every few seconds after the first.
#pragma once

#include <cstdint>

#include "net/link.h"

// The bound: this many times the bytes heard from the address,
inline constexpr std::int64_t dp_link_budget_factor = 3;
// plus this many bytes. An honest joiner of ours says its request again every half second for
// up to 7 s (14 frames of some 60 bytes), a host says a waiting joiner's admission again up to
// 4 times (some 80 bytes each): some 1.2 kB in all.
inline constexpr std::int64_t dp_link_budget_allowance = 2048;

// Bytes of a datagram that came from the link's address (all of them: junk is bytes too).
inline void dp_link_budget_heard(dp_link& link, int bytes) {
    if (bytes > 0) link.heard_bytes += bytes;
}
// How many bytes may go to the link unasked now (a link that has shown it receives: no bound).
std::int64_t dp_link_budget_room(const dp_link& link);
// Whether n bytes may go to the link unasked now; when they may, they are counted.
bool dp_link_budget_spend(dp_link& link, std::int64_t n);
// How many of count frames, from the first on, may go now; those are counted.
int dp_link_budget_frames(dp_link& link, const dp_link_relpacket* frames, int count);
