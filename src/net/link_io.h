// Reliable frames over a link: sending (one numbered, checked frame per message, kept until
// the other end acknowledges it), receiving (checked, delivered strictly in sequence order to
// the handler the link's role names, early frames parked within a window, duplicates
// dropped), and the per-step upkeep that retries failed sends, asks for missing frames and
// acknowledges what arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "net/base_protocol.h"
#include "net/frame.h"
#include "net/link.h"
#include "net/messages.h"

// The handler of a role gets each whole message in a buffer of its own, positioned at 0 and
// deleted when it returns. It may send on the link and destroy it. The session layer sets the
// entries of the current, hub and admission roles; a role without a handler drops its
// messages with a trace line.
// The longest message a link gathers from continued frames and so the longest it sends: far
// above any message of the protocol, and a bound on what a lying length word can cost.
inline constexpr int dp_link_message_max = 1 << 20;

// A kept frame is released once the other end has said it holds it twice, this long apart,
// without asking for it in between. An acknowledgement carries no check of its own: a damaged
// one may name frames that never arrived, and a request's code byte damaged may read as one.
// But a receiver that lacks a frame never names it again; it asks for it, at once and again
// at least every second, and the request takes the acknowledgement back. Repeated or held
// back copies of a damaged acknowledgement arrive within moments of it, never this late.
inline constexpr double dp_link_ack_hold_ms = 10000;
// But no more than this many acknowledged frames are held: past it the oldest go, though
// their hold is not out. A match sends a few hundred frames in a hold; only a much faster link
// holds this many, and on it a frame this far behind the acknowledged end was named taken by
// many acknowledgements since: a damaged one moves the end only to frames just sent.
inline constexpr std::int64_t dp_link_acked_held_max = std::int64_t(1) << 14;
// The most a link keeps of what it sent (frames and their bytes): a match or a hub session
// keeps a few seconds' worth, since the other end acknowledges. A link past either bound
// releases its oldest acknowledged frames before their hold is out (a link sending tens of thousands
// of frames a second holds that many); one still past it holds only frames the other end has
// not taken, so it is one whose other end takes nothing, and it ends rather than grow without
// end.
inline constexpr std::size_t dp_link_kept_max = std::size_t(1) << 18;
inline constexpr std::int64_t dp_link_kept_bytes_max = std::int64_t(64) << 20;


using dp_link_handler = void (*)(const dp_link_ref& link, int buffer);
inline dp_link_handler g_dp_link_handlers[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};

// Sends the first size bytes of the buffer (default: up to its position) as one message: one
// frame, or several with the continuation bit when it is longer than a frame's payload. True
// when every frame went to the socket; a frame whose send failed waits in the retry list. A
// message longer than a receiver gathers is refused whole.
bool dp_link_send(const dp_link_ref& link, int buffer, std::optional<int> size = std::nullopt);
// Several messages for one link at once, each size bytes at offset in the buffer: every
// message is framed and kept as dp_link_send does, and the whole burst goes to the socket in
// order in as few system calls as it takes. The result is known at the call: how many
// messages went to the socket whole. Frames the socket refused wait in the retry list, in
// order; a message the link refuses (too long, outside the buffer) is skipped.
struct dp_link_message {
    int offset = 0;
    int size = 0;
};
int dp_link_send_burst(const dp_link_ref& link, int buffer, const std::vector<dp_link_message>& messages);
// The bytes unframed, straight to the socket adapter.
bool dp_link_sendRaw(const dp_link& link, int buffer, std::optional<int> size = std::nullopt);
// Kept frames, unchanged and in order, in as few system calls as it takes: how many the socket
// took from the front (it stops at the first it refuses).
int dp_link_sendRaw_many(const dp_link& link, const dp_link_relpacket* frames, int count);
// The first sizes[i] bytes of each buffer, each one datagram, in order, likewise.
int dp_link_sendRaw_buffers(const dp_link& link, const int* buffers, const int* sizes, int count);

// Everything that arrives from the link's endpoint: one message of the layer starting at the
// buffer's position, size bytes long. True when accepted; afterwards the position is past it.
bool dp_link_handle(const dp_link_ref& link, int buffer, int size);
// A stream read: splits the bytes into the layer's messages (keeping a partial one for the
// next read) and handles each. True when every whole message was accepted.
bool dp_link_handle_stream(const dp_link_ref& link, int buffer, int size);
// One data frame at the buffer's position; parked is set when it comes out of the parked store.
// True when it was taken in sequence.
bool dp_link_readData(const dp_link_ref& link, int buffer, int size,
                      dp_link_relpacket* parked = nullptr);

// Whether a frame (its header read, its payload's first byte) carries a trip-time message
// alone, whole in that frame: the only frames whose numbers a frame with other contents takes
// back (dp_link_give_back, dp_link_takes_parked_place). A frame that ends a message begun in
// the one before it is not known so here: `pending` says one was begun.
inline bool dp_link_trip_time_alone(const dp_frame_header& h, std::uint8_t first, bool pending) {
    return !h.continues && !pending && h.length == msg_rtt_size && first == msg_rtt;
}
// A frame of the other end was taken in sequence: its number, its payload's length and check,
// and whether it carried a trip-time message alone.
void dp_link_note_taken(dp_link& link, std::int64_t q, int length, std::int32_t check,
                        bool trip_time);
// Frames below this number may be acknowledged to the other end: all it sent that was taken,
// but while numbers may be taken back (dp_link::gives_back, from an other end whose
// acknowledgements do not keep pace) none of the trip-time frames the last frames taken end
// with, which such a machine must still hold should they be taken back. Never less than what
// was acknowledged already.
std::int64_t dp_link_acknowledgeable(const dp_link& link);
// The trip-time message of the frame just taken was paired with our probe carried by frame
// `probe`.
void dp_link_note_answered(dp_link& link, std::int64_t probe);
// A frame numbered q came that passed its checks, after a frame of that number was taken, from an
// other end whose acknowledgements do not keep pace (a machine of the base protocol alone, which
// proves nothing), while numbers may be taken back on the link (in a match: dp_link::gives_back).
// True when it is no copy but takes numbers back: its contents differ from the frame taken, and the
// last frames taken, from q on and from up to 8 frames before it, carried trip-time messages alone,
// all taken since the other end's last frame that carried more and none acknowledged. So a frame at
// a number taken long ago, or in the lobby, where every frame of such a machine is a trip-time
// message for minutes, is a copy, and no number a machine of the base protocol let go at our
// acknowledgement is asked for again. Anyone who sees the traffic can send a data frame in the
// other end's name, numbered as its next, and such a machine cannot tell us which is its own. A
// forged trip-time answer, which changes nothing but trip times and what is shown taken, must not
// take the number of a frame of the other end's own, its inputs say, and have that dropped as a
// copy. So the receive sequence goes back to the first of those frames (the other end's own frame
// numbered so may have been lost on the way), and the frames from there come again as they were
// sent, or are asked for: at worst trip-time messages are taken twice. What the frames given back
// showed taken is shown no more, and the probes their messages were paired with wait for their
// answers again. (An other end of ours has been told by our acknowledgements that we hold those
// frames, and would not send them again.)
bool dp_link_give_back(dp_link& link, std::int64_t q, int length, std::int32_t check);
// The same for a frame numbered q that came early, parked, when another frame comes with its
// number: true when the newcomer takes the parked one's place, from such an other end in a match,
// its contents differing from a parked frame that carries a trip-time message alone. A forged
// answer can come first while the other end's own frames before it are on their way or lost: were
// its own frame with that number dropped as a copy, its input would never be taken.
bool dp_link_takes_parked_place(dp_link& link, const dp_link_relpacket& parked, int length,
                                std::int32_t check);
// Whether a frame at the receive sequence that carries a trip-time message alone (`trip_time`)
// waits, parked, for a copy before it is taken: from an other end whose numbers may be taken
// back, within 10 seconds of a frame that came again there with other contents (a forger who
// sees the traffic is at work). A forged answer can take the number of the other end's own
// frame, which carried its input; were that frame lost on the way and the frames after it
// taken, the input would be lost for good, and the inputs after it played a frame early: the
// match would fall out of step. The frame is asked for again (dp_link_ask_copy), and whatever
// comes with its number is taken: the copy, or the other end's own frame in the forgery's
// place. Our acknowledgements have not named it, so a machine of the base protocol still holds
// it. A frame that has waited a second for its copy is taken as it came.
bool dp_link_awaits_copy(const dp_link& link, bool trip_time);
// Whether the frame that waits for its copy has waited long enough.
bool dp_link_copy_overdue(const dp_link& link, double now);
// Asks for a copy of the frame at the receive sequence that waits for one, unless it was
// asked for less than twice the round trip and a margin ago.
void dp_link_ask_copy(dp_link& link, double now);

// The per-step upkeep of one link.
void dp_link_update(const dp_link_ref& link);

// Frames sent on the link that the other end has not acknowledged (or has asked for since):
// what a sender that paces itself counts as in flight. Acknowledged frames stay kept a while.
inline std::int64_t dp_link_in_flight(const dp_link& link) {
    return link.send_sequence - link.acked_through;
}

// Whether the other end has shown that it receives what we send (it echoed our token, which a
// machine of the base protocol alone never does) and, by acknowledgements that keep pace with
// our frames, that it speaks our additions to the base protocol. Acknowledgements from an end
// not proven count for nothing: anyone can send them from its address.
inline constexpr int dp_link_paced_acks_min = 8;
inline bool dp_link_acknowledges(const dp_link& link) {
    return link.proven && link.paced_acks >= dp_link_paced_acks_min;
}

// Releases a kept frame of the sent store's front: its bytes leave the kept count and the
// store's head moves past it. The caller erases it from the store.
void dp_link_release_frame(dp_link& link, dp_link_relpacket& frame);
// The other end has shown it took every frame below through (acknowledged beyond doubt, or
// sent before a trip-time probe it answered): the one place taken_through moves on (it moves
// back only when the frames that showed it are taken again: dp_link_give_back).
void dp_link_show_taken(dp_link& link, std::int64_t through);
// The other end's requests, served from the sent store.
void dp_link_resend_from(dp_link& link, std::int64_t first);
void dp_link_resend(dp_link& link, std::int64_t first, std::int64_t count);
void dp_link_release(dp_link& link, std::int64_t last);
