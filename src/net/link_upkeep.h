// What the parts of a link's upkeep share, each part in a file of its own: the receiver's
// upkeep (link_upkeep.cpp: acknowledgements and requests for missing frames), the service of
// the other end's requests (link_requests.cpp) and acknowledgements (link_acks.cpp), the
// sender's unasked repeats (link_repeat.cpp), the follow-ups of what an other end that does not
// acknowledge asked for (link_followup.cpp) and the upkeep of a machine of the base protocol
// alone (link_bare.cpp).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "net/link.h"
#include "runtime/buffer.h"

// A link is silent when nothing arrived for more than twice its round trip plus this margin
// (and at the latest after a bound of the receiver's upkeep).
inline constexpr double dp_link_silence_margin_ms = 50;
// A resend-from request goes out at most this often while the silence lasts.
inline constexpr double dp_link_resend_from_interval_ms = 500;

inline std::int64_t dp_link_sequence_of(const dp_link_relpacket& frame) {
    return static_cast<std::int64_t>(rt::buffer_peek(*frame.buffer, 1, rt::buffer_u32));
}

// The first kept frame whose sequence number is first or later. Kept frames are in sequence
// order, though some numbers may be missing while their frames wait in the retry list.
inline std::vector<dp_link_relpacket>::iterator dp_link_first_from(dp_link& link, std::int64_t first) {
    return std::partition_point(link.sent.begin(), link.sent.end(),
                                [first](const auto& p) { return dp_link_sequence_of(p) < first; });
}

// Every kept frame that goes out again, asked for or not, goes through here: count of them
// from frames, in order, as many as the bound on what an address that has not shown it
// receives may be sent lets go (link_budget.h). How many the socket took from the front; when
// they went is marked on the frames in the sent store.
int dp_link_send_again(dp_link& link, const dp_link_relpacket* frames, int count);
// How many of the wanted frames the other end's requests (or acknowledgements said again) may
// have sent again now: no more than the link's allowance, which they are taken from.
std::int64_t dp_link_resend_allowed(dp_link& link, std::int64_t wanted, double now);

// A control message of the layer: its code and one 32-bit word. Control messages and requests
// go within the bound of link_budget.h: an acknowledgement said again and a request are sent
// unasked, and an address that has not shown it receives may be a forger's victim.
void dp_link_send_control(dp_link& link, int code, std::int64_t a);
// After a silence: "resend from" the receive sequence.
void dp_link_ask_from(dp_link& link, double now);
// One request for the run of count frames from first, sent with the step's others by
// dp_link_send_asks, in order, in as few system calls as it takes.
void dp_link_ask_run(const dp_link& link, std::int64_t first, std::int64_t count);
void dp_link_send_asks(dp_link& link);

// The frames a gap request asked for too soon after they last went, once they may go.
void dp_link_serve_asked(dp_link& link, double now);
// The sender's own repeat of frames nobody has shown taken.
void dp_link_repeat_untaken(dp_link& link, double now);
// An other end that does not acknowledge asked for the frames from q, which it had not shown
// it took: q goes to it again a few times, on a clock of its own (link_followup.cpp).
void dp_link_follow_up(dp_link& link, std::int64_t q, double now);
// The follow-ups that are due.
void dp_link_send_followups(dp_link& link, double now);
// The whole upkeep of a machine of the base protocol alone.
void dp_link_bare_upkeep(dp_link& link, double now);
