// A frame numbered as one already taken, with other contents: a forger who sees the traffic
// sends trip-time answers in a machine's name numbered as its next frames, and the machine's
// own frames with those numbers then came as copies. From a machine of the base protocol they
// are taken in place of frames that carried trip-time messages alone, and only of those: in a
// match, since its last frame that carried more, and none we acknowledged.
#include <algorithm>

#include "lockstep/queries.h"
#include "net/base_protocol.h"
#include "net/frame.h"
#include "net/link_fixture.h"
#include "net/messages.h"

namespace linktest {
namespace {

// A data frame numbered q carrying these bytes, as the other end sends it.
Bytes frame(std::uint32_t q, const Bytes& payload) {
    const int p = buffer_of(payload);
    const int f = dp_frame_make(q, p, 0, static_cast<int>(payload.size()), false);
    const Bytes out = bytes_of(f, rt::buffer_get_size(f));
    dp_freeBuffer(f);
    dp_freeBuffer(p);
    return out;
}

// A trip-time message: its code and a report.
Bytes trip_time(std::uint8_t report) {
    return {static_cast<std::uint8_t>(msg_rtt), report, 0, 0, 0};
}

// b afresh, a current link whose other end is of ours (its acknowledgements keep pace) or
// proves nothing, in a match (numbers may be taken back) or in the lobby.
void fresh_link(dp_link_ref& b, int sb, int port_a, bool ours, bool in_match = true) {
    dp_link_destroy(b);
    b = dp_link_create(sb, "127.0.0.1", port_a);
    b->role = g_dp_link_CTR_CURRENT;
    b->proven = ours;
    b->paced_acks = ours ? dp_link_paced_acks_min : 0;
    b->gives_back = in_match;
}

TEST_F(LinkPair, AFrameWithOtherContentsTakesBackOnlyTheNumbersOfTripTimeFrames) {
    struct Case {
        const char* name;
        std::vector<Bytes> taken;  // frames 0, 1, ... as they came first
        Bytes again;               // a frame that comes after them
        std::uint32_t number;      // its number
        bool bare = false;         // this machine is of the base protocol alone
        std::int64_t from = -1;    // the receive sequence it goes back to (-1: none, a copy)
        bool delivered = false;    // and whether it was taken
        bool ours = false;         // the other end is of ours, its acknowledgements keep pace
        bool lobby = false;        // no match runs
        std::int64_t acked = 0;    // frames below this number were acknowledged
    };
    const Bytes word = {7, 7};
    const Bytes trip = trip_time(9);
    const Case cases[] = {
        {"after forged answers, its own frame", {{1}, trip, trip}, word, 1, false, 1, true},
        // A forger is at work: it waits for a copy (dp_link_awaits_copy).
        {"after a forged answer, its own answer", {{1}, trip}, trip_time(3), 1, false, 1, false},
        // Its frame numbered 1 was lost on the way: parked behind it.
        {"after forged answers, its own next but one", {{1}, trip, trip}, word, 2, false, 1, false},
        {"a true copy of a trip-time frame", {{1}, trip}, trip, 1},
        {"other contents for a frame that carried more", {{1}, {2}, trip}, word, 1},
        {"behind it, a frame that carried more", {{1}, trip, {2}}, word, 1},
        {"on the bare wire", {{1}, trip, trip}, word, 1, true},
        // Told by our acknowledgements that we hold them, it would not send them again.
        {"from an other end of ours", {{1}, trip, trip}, word, 1, false, -1, false, true},
        // In the lobby every frame of a machine of the base protocol is a trip-time message
        // for minutes: a frame at a number taken long ago would have them all asked for again.
        {"in the lobby", {{1}, trip, trip}, word, 1, false, -1, false, false, true},
        {"a number taken before its last frame that carried more", {{1}, trip, {2}, trip}, word,
         1},
        {"a number before it, taken before its last frame that carried more",
         {{1}, trip, {2}, trip}, word, 3, false, 3, true},
        // A machine of the base protocol let go of the frames acknowledged.
        {"a number acknowledged", {{1}, trip, trip, trip}, word, 2, false, -1, false, false,
         false, 3},
        {"a number before it acknowledged", {{1}, trip, trip, trip}, word, 3, false, 3, true,
         false, false, 3},
    };
    for (const Case& c : cases) {
        g_dp_net_bare_wire = c.bare;
        fresh_link(b, sb, port_a, c.ours, !c.lobby);
        for (std::uint32_t q = 0; q < c.taken.size(); ++q) {
            EXPECT_TRUE(feed(b, frame(q, c.taken[q]))) << c.name;
        }
        b->last_ack = c.acked;
        delivered().clear();
        EXPECT_EQ(feed(b, frame(c.number, c.again)), c.delivered) << c.name;
        EXPECT_EQ(delivered().size(), c.delivered ? 1u : 0u) << c.name;
        const std::int64_t rs =
            c.from < 0 ? static_cast<std::int64_t>(c.taken.size()) : c.from + c.delivered;
        EXPECT_EQ(b->receive_sequence, rs) << c.name;
        g_dp_net_bare_wire = false;
    }
    // Taken again, the numbers after it are taken as the machine sends them, its trip-time
    // answers among them, even the first lost on the way and come last, and a forged frame that
    // comes again after them is a copy.
    fresh_link(b, sb, port_a, false);
    for (const Bytes& f :
         {frame(0, {1}), frame(1, trip), frame(2, trip), frame(2, {8}), frame(3, {9})}) {
        feed(b, f);
    }
    delivered().clear();
    EXPECT_FALSE(feed(b, frame(1, trip_time(4)))) << "a trip-time frame waits for its copy";
    EXPECT_TRUE(delivered().empty());
    EXPECT_TRUE(feed(b, frame(1, trip_time(4))));
    EXPECT_EQ(delivered().size(), 3u) << "1, then 2 and 3 parked behind it";
    EXPECT_EQ(b->receive_sequence, 4);
    delivered().clear();
    EXPECT_FALSE(feed(b, frame(2, trip)));
    EXPECT_TRUE(delivered().empty());
}

// A forged answer took the number of the machine's own frame, which carried its input and was
// lost on the way, and the frames after it come. Once a frame has come again with other
// contents, a forger who sees the traffic is at work: a trip-time frame waits for a copy, asked
// for, before it and the frames behind it are taken, and the machine's own frame with its
// number takes its place. Taken as they came, the input would be lost for good and every input
// after it played a frame early. Without a forgery seen, frames are taken as they come.
TEST_F(LinkPair, AfterAForgeryATripTimeFrameWaitsForItsCopy) {
    const Bytes input = {7, 7};
    const struct {
        const char* name;
        bool forgery_seen;
        std::vector<Bytes> delivered;  // after frames 2 (forged), 3, then 2 of its own
    } cases[] = {
        {"a forgery seen", true, {input, {8}}},
        {"none seen: taken as they come", false, {trip_time(9), {8}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_link(b, sb, port_a, false);
        EXPECT_TRUE(feed(b, frame(0, {1})));
        EXPECT_TRUE(feed(b, frame(1, trip_time(9))));
        if (c.forgery_seen) {
            // Its own answer comes with the number of a forged one: it takes the number back,
            // and is taken once its copy comes.
            EXPECT_FALSE(feed(b, frame(1, trip_time(3))));
            EXPECT_TRUE(feed(b, frame(1, trip_time(3))));
        }
        receive(sa, 0);
        delivered().clear();
        feed(b, frame(2, trip_time(9)));  // forged; its own, an input, lost on the way
        const auto asked = receive(sa, 0);
        EXPECT_EQ(std::count(asked.begin(), asked.end(), cat({{msg_resend}, le32(2), le32(1)})),
                  c.forgery_seen ? 1 : 0)
            << "its copy asked for";
        feed(b, frame(3, {8}));
        feed(b, frame(2, input));  // its own, asked for
        std::vector<Bytes> got;
        for (const auto& d : delivered()) got.push_back(d.bytes);
        EXPECT_EQ(got, c.delivered);
        EXPECT_EQ(b->receive_sequence, 4);
    }
}

// While numbers may be taken back, our acknowledgements stop short of the trip-time frames
// the last frames taken end with, which the other end must still hold should they be; never
// short of what went already, and not at all in the lobby or to an other end of ours.
TEST_F(LinkPair, AcknowledgementsStopShortOfTheNumbersThatMayBeTakenBack) {
    const Bytes trip = trip_time(9);
    const struct {
        const char* name;
        bool ours, in_match;
        std::int64_t acked;   // acknowledged before
        std::int64_t expect;  // frames below this may be acknowledged
    } cases[] = {
        {"in a match", false, true, 0, 2},
        {"in a match, acknowledged further before", false, true, 3, 3},
        {"in the lobby", false, false, 0, 5},
        {"from an other end of ours", true, true, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_link(b, sb, port_a, c.ours, c.in_match);
        for (const Bytes& f : {frame(0, {1}), frame(1, {2}), frame(2, trip), frame(3, trip),
                               frame(4, trip)}) {
            EXPECT_TRUE(feed(b, f));
        }
        b->last_ack = c.acked;
        EXPECT_EQ(dp_link_acknowledgeable(*b), c.expect);
    }
    // A frame that carries more moves it on.
    fresh_link(b, sb, port_a, false);
    for (const Bytes& f : {frame(0, trip), frame(1, {2}), frame(2, trip), frame(3, {3})}) feed(b, f);
    EXPECT_EQ(dp_link_acknowledgeable(*b), 4);
}

// The same for a frame that came early, parked behind a lost one: a forged trip-time answer
// came first, and the machine's own frame with its number then came as a copy, its input never
// taken. A frame with other contents takes the place of a parked frame that carried a
// trip-time message alone, from a machine of the base protocol, and only of such a frame.
TEST_F(LinkPair, AnEarlyFrameWithOtherContentsTakesTheParkedPlaceOfATripTimeFrame) {
    const Bytes word = {7, 7};
    const Bytes trip = trip_time(9);
    const struct {
        const char* name;
        Bytes first, then;  // frame 2, as it came first and then
        Bytes taken;        // frame 2 as it is taken once frame 1 comes
        bool bare = false;
        bool ours = false;
        bool lobby = false;
        bool waits = false;  // a forger is at work: frame 2 waits for its copy
    } cases[] = {
        {"a forged answer, then its own frame", trip, word, word},
        {"a forged answer, then its own answer", trip, trip_time(3), trip_time(3), false, false,
         false, true},
        {"its own frame, then a forged answer", word, trip, word},
        {"a true copy", trip, trip, trip},
        {"on the bare wire", trip, word, trip, true},
        {"from an other end of ours", trip, word, trip, false, true},
        {"in the lobby", trip, word, trip, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_dp_net_bare_wire = c.bare;
        fresh_link(b, sb, port_a, c.ours, !c.lobby);
        EXPECT_TRUE(feed(b, frame(0, {1})));
        feed(b, frame(2, c.first));
        feed(b, frame(2, c.then));
        delivered().clear();
        EXPECT_TRUE(feed(b, frame(1, {2})));
        if (c.waits) {
            EXPECT_EQ(delivered().size(), 1u);
            EXPECT_TRUE(feed(b, frame(2, c.then)));
        }
        ASSERT_EQ(delivered().size(), 2u) << "1, then 2 parked behind it";
        EXPECT_EQ(delivered()[1].bytes, c.taken);
        EXPECT_EQ(b->receive_sequence, 3);
        g_dp_net_bare_wire = false;
    }
}

}  // namespace
}  // namespace linktest
