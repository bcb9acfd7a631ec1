// A link: one remote endpoint of the reliable link layer (a server, a client, a direct peer, a
// connection waiting for admission, a probe, the hub). It carries everything the layer keeps
// per endpoint: where the other end is and who it is, its trip times, the two sequence
// counters, the kept, waiting and early frames, and the role that names who gets its messages.
//
// A link stays a valid record after dp_link_destroy: its stores are released, its address and
// counters stay, and it can still send (a destroyed link's frames are kept nowhere).
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lockstep/records.h"

// One kept frame: a buffer holding the whole frame from byte 0, and its size. The store that
// holds it frees it.
struct dp_link_relpacket {
    std::optional<int> buffer;
    int size = 0;
    // A kept frame: when the other end first said it holds it (negative: it has not, or asked
    // for it since).
    double acked_at = -1;
    // When it last went out (first sent, sent again on request or unasked), whether it went
    // more than once, and whether a gap request asked for it too soon after: then it goes again
    // once the wait is out (link_requests.cpp).
    double sent_at = 0;
    bool sent_again = false;
    bool asked = false;
};

// A frame an other end that does not acknowledge asked for: when the request came, and how many
// times it has gone again since on the follow-up's clock.
struct dp_link_followup {
    std::int64_t sequence = 0;
    double asked_at = 0;
    int sent = 0;
};

// A first frame named by requests for frames shown taken: since when, and when last.
struct dp_link_doubt {
    std::int64_t first = 0;
    double since = 0;
    double last = 0;
};

// A data frame taken from the other end: its number, its payload's length and check, whether
// it carried a trip-time message alone, what was shown taken before it came, and the probe of
// ours its trip-time message was paired with (-1: none).
struct dp_link_taken {
    std::int64_t sequence = 0;
    int length = 0;
    std::int32_t check = 0;
    bool trip_time = false;
    std::int64_t taken_before = 0;
    std::int64_t answered = -1;
};

// Link roles: who receives the messages of a link.
inline constexpr int g_dp_link_CTR_NONE = 0;
inline constexpr int g_dp_link_CTR_CURRENT = 1;  // dp_net_current_handle
inline constexpr int g_dp_link_CTR_HUB = 2;      // dp_hub_handle
inline constexpr int g_dp_link_CTR_PRE = 3;      // dp_net_preHandle (waiting for admission)
inline constexpr int g_dp_link_CTR_LET_GO = 4;   // dp_net_let_go_handle (a machine let go)

// The uid of a link whose other end has not been told its uid yet.
inline constexpr double dp_link_uid_unknown = -5;

// The most frames one request of the other end brings back; it asks for the rest when they
// are due.
inline constexpr std::int64_t dp_link_resend_burst_max = 64;

struct dp_link {
    double uid = dp_link_uid_unknown;  // the machine at the other end
    std::string alias;
    std::optional<int> socket;  // the socket it sends through; none: it cannot send
    std::string url;            // the other end's address, dotted quad
    double port = -1;
    double rtt = -1;  // last measured round trip in ms; negative until measured
    // The last few round trips measured, newest last: a probe held up behind a frame lost on
    // the way measures that frame's recovery too, and the least of them is the network's own.
    std::deque<double> recent_rtts;
    double mtt = 0;   // the other end's last trip-time report
    double att = 0;   // rounded mean of the recent samples
    std::optional<dp_type_vector> samples;  // trip-time samples; none once destroyed
    double sample_count = 0;
    double probe_time = 0;        // when the next round trip started
    bool trip_started = false;    // a trip-time probe went out or came in on it
    int admission_repeats = 0;    // times a waiting joiner's admission went again
    double start_reply_time = -1;  // how long the other end took to answer a start request
    bool connecting = false;
    bool start_flag = false;  // this end sends the first trip-time probe on a hello
    // A hello (or its answer) came from the other end's address: the peer may know of this
    // link, so a frame it sent and we lost is asked for like any other. When our last hello
    // went.
    bool greeted = false;
    double hello_time = 0;
    std::int64_t receive_sequence = 0;  // the next data frame to deliver
    std::int64_t send_sequence = 0;     // the number the next data frame sent carries
    std::optional<int> pending;  // payload of a message arriving in several frames
    std::int64_t pending_length = 0;
    std::optional<int> scratch;  // released at the next upkeep step
    // Frames that went out, in sequence order, kept until acknowledged beyond doubt; the first
    // carries sent_head.
    std::vector<dp_link_relpacket> sent;
    std::int64_t sent_head = 0;
    std::vector<dp_link_relpacket> retry;  // frames whose send failed, oldest first
    std::int64_t kept_bytes = 0;           // of the frames in both
    // Kept frames below this number have been acknowledged and not asked for since; when it
    // last moved on, and how many frames had been sent by then.
    std::int64_t acked_through = 0;
    double acked_through_time = 0;
    std::int64_t sent_when_acked = 0;
    // A request for frames no longer kept: the first frame it named and when. Asked for again
    // after a while, the link cannot recover and ends.
    std::int64_t unkept_first = -1;
    double unkept_time = 0;
    bool cannot_recover = false;
    // The receive sequence when the last gap request went out (-1: none yet, so a missing
    // frame 0 is asked for like any other), and when.
    std::int64_t last_gap_request = -1;
    double last_gap_request_time = 0;
    // Missing frames below this number have been asked for; the first missing one was last
    // asked for at head_ask_time (-1: no answer awaited), again since its first request when
    // head_asked_again, gap_retries times of that because it was overdue; an answer to a
    // request made once took gap_answer_ms on average (-1: none seen yet).
    std::int64_t gap_asked_to = 0;
    std::int64_t head_ask_sequence = 0;
    double head_ask_time = -1;
    bool head_asked_again = false;
    int gap_retries = 0;
    double gap_answer_ms = -1;
    // The other end answers requests in the order they come, each run in sequence order, and
    // missing frames are asked for in sequence order (but for those asked for again). So once
    // a frame asked for at or past head_passed_by (-1: none such) has arrived, the first
    // missing frame's answer was due before it: the request or the answer was lost. The
    // highest frame asked for that arrived is answered_to; frames below asked_again_to were
    // asked for more than once, and an answer to an earlier request for them proves nothing.
    std::int64_t head_passed_by = -1;
    std::int64_t answered_to = -1;
    std::int64_t asked_again_to = 0;
    // When the last data frame came that passed its checks and was new (taken, or parked for
    // the first time): a damaged frame, a copy of one already here or a stranger's junk from
    // the other end's address says nothing of the other end.
    double last_receive_time = 0;
    // When the last acknowledgement or request came that named frames sent and not yet shown
    // taken: the other end lives though none of its frames reach us, as when its own socket
    // overflows. Hellos and their answers, and requests for frames shown taken, say nothing:
    // anyone can send them from the other end's address.
    double last_control_time = 0;
    // When the other end last asked for frames it had not shown taken (negative: never).
    double asked_time = -1;
    // Frames below this number the other end has shown it took: acknowledged beyond doubt, or
    // sent before a trip-time probe it answered (frames are delivered in order). A request
    // only for such frames is stale.
    std::int64_t taken_through = 0;
    // The lowest first frame named by requests for frames shown taken, when it was first named
    // so and when last (-1: none): a request that keeps naming it past doubt is served anyway.
    std::int64_t doubted_first = -1;
    double doubted_since = 0;
    double doubted_last = 0;
    // Of an other end that does not acknowledge: the first frames named by its requests for
    // frames shown taken, each as doubted_first is (link_requests.cpp);
    std::vector<dp_link_doubt> doubts;
    // how many frames it has shown it took its
    // requests may still have sent again (an allowance of their own, a few a second), and when
    // it was last topped up.
    double shown_allowance = 16;
    double shown_allowance_time = 0;
    // The first frames of its requests, each gone again a few times since on a clock of its
    // own (link_followup.cpp).
    std::vector<dp_link_followup> followups;
    // Frames the request service may still send again, and when and at what send sequence it
    // was last topped up: every frame sent earns one, and time a few more. A new link may
    // serve one request's burst at once.
    double resend_allowance = dp_link_resend_burst_max;
    double resend_allowance_time = 0;
    std::int64_t resend_allowance_sequence = 0;
    // The kept frames marked asked lie from asked_first up to asked_end (-1: none).
    std::int64_t asked_first = -1;
    std::int64_t asked_end = -1;
    // The numbers of the frames that carried this end's trip-time probes not yet paired with
    // an answer, oldest first. Each end answers every probe it takes at once, in the order the
    // probes came, so a msg_rtt answers the oldest of them at the latest. But the other end may
    // have started an exchange of its own as ours crossed it, and its first msg_rtt then
    // answers nothing: the first that comes on a link is paired with no probe. So a msg_rtt
    // shows taken no more than the other end truly took, however many exchanges run.
    std::deque<std::int64_t> probes_unanswered;
    bool trip_heard = false;  // a msg_rtt of the other end's was taken on the link
    // An answer to the other end's last msg_rtt is owed, since then: it goes in the next
    // network step at the latest, or while the match waits on the other end, once it moves
    // on (trip_time.h). The network step in which the link's last msg_rtt went.
    bool trip_owed = false;
    double trip_owed_at = 0;
    std::int64_t trip_sent_step = -1;
    bool trips_untold = false;  // too many exchanges ran at once to pair answers with probes
    // The sender's own repeat: the oldest frame not shown taken, when it became so, when
    // frames from it last went again unasked, the frame the next run past the oldest starts
    // at, and whether the next run starts at the oldest.
    std::int64_t repeat_from = 0;
    double repeat_from_time = 0;
    double last_repeat_time = 0;
    std::int64_t repeat_next = 0;
    bool repeat_oldest = true;
    int repeat_runs = 0;  // runs gone since the oldest frame not shown taken became so
    // The highest frame a gap request named, not shown taken when it came (-1: none): each
    // run leads with it while it is kept and still not shown taken.
    std::int64_t repeat_gap = -1;
    // Of an other end that does not acknowledge, the runs of a current link start no later
    // than this frame: in a match, the session sets it to what was shown taken when the other
    // end's last input came (trip_time.h); otherwise there is none.
    std::int64_t repeat_floor = std::numeric_limits<std::int64_t>::max();
    double repeat_floor_input = -1;  // the time of that input
    // Acknowledgements that named one of the frames sent last: an other end that keeps pace
    // this way speaks our acknowledgements, and with them the rest of our additions to the
    // base protocol. One acknowledgement proves nothing: anyone can send it.
    int paced_acks = 0;
    // The proof that the other end receives what we send (link_proof.h): the token sent it,
    // and whether it came back. Until then, what goes to it unasked (link_budget.h) is bounded
    // by the bytes heard from its address.
    std::uint64_t proof_token = 0;
    bool proof_sent = false;
    bool proven = false;
    std::int64_t heard_bytes = 0;
    std::int64_t unasked_bytes = 0;
    bool resend_requests = true;
    double last_resend_from_time = 0;
    // The last frames taken, oldest first (link_numbers.cpp), and the first of the trip-time
    // frames they end with (the receive sequence when the last carried more).
    std::deque<dp_link_taken> taken_lately;
    std::int64_t trip_run_from = 0;
    // When a frame last came again with other contents at a number that may be taken back (a
    // forger who sees the traffic is at work), and when a copy of the trip-time frame that
    // waits parked at the receive sequence was last asked for (negative: none waits)
    double other_contents_at = -1e18;
    double copy_asked_at = -1;
    double copy_awaited_from = -1;  // and since when it waits
    // Numbers may be taken back on this link now: the session sets it while the other end's
    // machine plays in a match with this one (trip_time.h). Our acknowledgements then stop
    // short of the trip-time frames the last frames taken end with.
    bool gives_back = false;
    // Frames that arrived ahead of the receive sequence, by sequence number; the largest
    // parked number is the map's last key.
    std::map<std::int64_t, dp_link_relpacket> parked;
    std::int64_t parked_bytes = 0;
    int role = g_dp_link_CTR_NONE;
    bool destroyed = false;
    // The receive sequence last acknowledged to the other end, and when; due again when a frame
    // we already hold comes again (the acknowledgement was lost).
    std::int64_t last_ack = 0;
    double last_ack_time = 0;
    bool ack_due = false;
    bool gap_open = false;  // frames were parked at the last upkeep step
    bool frame_came = false;  // a data frame arrived since the last upkeep step
    int ack_repeats_left = 0;  // times the latest acknowledgement is still said again
    // Bytes of a stream link's last read that did not yet make a whole message.
    std::vector<std::uint8_t> stream_rest;
};
using dp_link_ref = std::shared_ptr<dp_link>;

// A link to socket/url/port (each optional), with the uid unknown and no role.
dp_link_ref dp_link_create(std::optional<int> socket = std::nullopt, const std::string& url = "",
                           double port = -1);
// Releases what the link owns and marks it destroyed; with notify the other end is told first
// (msg_leaving). A second destroy only says so. A destroyed link leaves the admission queue:
// the queue's time-out must not destroy it again and close a socket handle that may belong
// to another socket by then.
void dp_link_destroy(const dp_link_ref& link, bool notify = false);
// "[u<uid> @<url>:<port>]": how every log line names a link.
std::string dp_link_print(const dp_link& link);

// Whether the link is that endpoint: over streams the same socket, over datagrams the same
// address and port whatever the socket.
bool dp_link_is(const dp_link& link, std::optional<int> socket, const std::string& url,
                double port);
dp_link_ref dp_link_list_find(const std::vector<dp_link_ref>& list, std::optional<int> socket,
                              const std::string& url, double port);
dp_link_ref dp_link_list_findUID(const std::vector<dp_link_ref>& list, double uid);
// Deletes the first entry that is this link record; a list without it is left alone.
void dp_link_list_remove(std::vector<dp_link_ref>& list, const dp_link_ref& link);

// The current link with that uid's alias (none), port (0) and url ("").
std::optional<std::string> dp_link_get_alias(double uid);
double dp_link_get_port(double uid);
std::string dp_link_get_url(double uid);

// A kept frame's release: frees its buffer once.
void dp_link_relpacket_destroy(dp_link_relpacket& packet);
