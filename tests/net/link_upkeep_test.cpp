// The upkeep's timings and requests, the retry of failed sends, and the link record's life.
#include "net/link_fixture.h"

#include "lockstep/queries.h"
#include "net/messages.h"

namespace linktest {
namespace {

Bytes resend_from(std::uint32_t q) {
    Bytes d{172};
    const Bytes n = le32(q);
    d.insert(d.end(), n.begin(), n.end());
    return d;
}

Bytes ack(std::uint32_t q) {
    Bytes d{173};
    const Bytes n = le32(q);
    d.insert(d.end(), n.begin(), n.end());
    return d;
}

Bytes resend(std::uint32_t q, std::uint32_t k) {
    Bytes d{174};
    for (const Bytes& n : {le32(q), le32(k)}) d.insert(d.end(), n.begin(), n.end());
    return d;
}

TEST_F(LinkPair, ResendFromFollowsTheSilenceRule) {
    struct Case {
        double rtt;
        double silent_ms;
        bool asks;
    };
    // Silent for more than the larger of 2 x rtt + 50 and 500 ms: strictly more. A round trip
    // stretched by a lost probe or a held-up machine waits one second at most, so a frame
    // lost meanwhile is asked for long before a match would let the other end go as silent.
    const Case cases[] = {{-1, 501, true},    {-1, 500, false},    {300, 600, false},
                          {300, 651, true},   {300, 650, false},   {10, 499, false},
                          {2000, 1001, true}, {2000, 1000, false}, {474, 998, false},
                          {476, 1001, true}};
    for (const Case& c : cases) {
        b->rtt = c.rtt;
        b->receive_sequence = 5;
        b->last_ack = 5;
        const double now = dp_getTimer();
        b->last_receive_time = b->last_resend_from_time = now - c.silent_ms;
        dp_link_update(b);
        const std::vector<Bytes> got = receive(sa, c.asks ? 2 : 0);
        if (c.asks) {
            // A silence also repeats the acknowledgement, in case it was lost.
            EXPECT_EQ(got, (std::vector<Bytes>{ack(4), resend_from(5)})) << c.rtt << " " << c.silent_ms;
        } else {
            EXPECT_TRUE(got.empty()) << c.rtt << " " << c.silent_ms;
        }
    }
    EXPECT_TRUE(said("Asking [u-5 @127.0.0.1:" + std::to_string(port_a) +
                     "] to send packets #5+ again."));
    // While the silence lasts the next request waits 500 ms after the last.
    b->rtt = -1;
    b->last_receive_time = dp_getTimer() - 5000;
    b->last_resend_from_time = dp_getTimer() - 400;
    dp_link_update(b);
    EXPECT_TRUE(receive(sa, 0).empty());
}

TEST_F(LinkPair, AResendFromStepSendsNoGapRequest) {
    b->receive_sequence = 5;
    b->last_ack = 5;
    b->parked[7] = {dp_makeBuffer(1), 1};
    b->last_receive_time = b->last_resend_from_time = dp_getTimer() - 600;
    dp_link_update(b);
    EXPECT_EQ(receive(sa, 2), (std::vector<Bytes>{ack(4), resend_from(5)}));
}

TEST_F(LinkPair, GapRequestsAskForTheMissingRunsOnceAndAgainWhenOverdue) {
    b->receive_sequence = 5;
    b->last_ack = 5;
    b->parked[7] = {dp_makeBuffer(1), 1};
    b->parked[9] = {dp_makeBuffer(1), 1};
    b->parked[10] = {dp_makeBuffer(1), 1};
    const double now = dp_getTimer();
    b->last_receive_time = b->last_resend_from_time = now;
    dp_link_update(b);
    // Only what is missing: 5 and 6, then 8; the parked frames are not asked for.
    EXPECT_EQ(receive(sa, 2), (std::vector<Bytes>{resend(5, 2), resend(8, 1)}));
    EXPECT_TRUE(said("to send packets #5-6."));
    EXPECT_TRUE(said("to send packet #8."));
    dp_link_update(b);
    EXPECT_TRUE(receive(sa, 0).empty()) << "asked already";
    // A new gap further on is asked for at once, and alone.
    b->parked[13] = {dp_makeBuffer(1), 1};
    b->last_gap_request_time = dp_getTimer();
    dp_link_update(b);
    EXPECT_EQ(receive(sa), std::vector<Bytes>{resend(11, 2)});
    // A request whose answer was lost is repeated, every run, once it is overdue.
    b->last_gap_request_time = dp_getTimer() - 51;
    b->last_receive_time = b->last_resend_from_time = dp_getTimer();
    dp_link_update(b);
    EXPECT_EQ(receive(sa, 3), (std::vector<Bytes>{resend(5, 2), resend(8, 1), resend(11, 2)}));
    // However long the last round trip measured, the request is repeated within a second.
    b->rtt = 2000;
    b->last_gap_request_time = dp_getTimer() - 999;
    dp_link_update(b);
    EXPECT_TRUE(receive(sa, 0).empty());
    b->last_gap_request_time = dp_getTimer() - 1001;
    dp_link_update(b);
    EXPECT_EQ(receive(sa, 3).size(), 3u);
    // Once answers have been seen to come fast, an unanswered request is repeated sooner: after
    // twice the answer's time and a millisecond, the wait doubling each time it went again
    // unanswered, never past the silence's.
    b->rtt = -1;
    b->gap_answer_ms = 1;
    struct Wait {
        int retries;
        double waited_ms;
        bool asks;
    };
    const Wait waits[] = {{0, 3, false}, {0, 3.5, true}, {1, 6, false},  {1, 6.5, true},
                          {3, 24, false}, {3, 24.5, true}, {9, 50, false}, {9, 51, true}};
    for (const Wait& w : waits) {
        b->gap_retries = w.retries;
        b->last_gap_request_time = dp_getTimer() - w.waited_ms;
        dp_link_update(b);
        EXPECT_EQ(receive(sa, w.asks ? 3 : 0).size(), w.asks ? 3u : 0u) << w.retries << " " << w.waited_ms;
        if (w.asks) {
            EXPECT_EQ(b->gap_retries, w.retries + 1);
        }
    }
    // The first frame moving on restarts its wait, and what was asked is not asked again.
    b->parked.erase(7);
    b->receive_sequence = 8;
    dp_link_update(b);
    EXPECT_TRUE(receive(sa, 0).empty());
}

TEST_F(LinkPair, AnAnswerTimesTheRetry) {
    const std::vector<Bytes> f = send_numbered(5);
    EXPECT_FALSE(feed(b, f[1]));
    dp_link_update(b);
    ASSERT_EQ(receive(sa), std::vector<Bytes>{resend(0, 1)});
    EXPECT_LT(b->gap_answer_ms, 0);
    rt::clock_step(1000.0 / 4);
    EXPECT_TRUE(feed(b, f[0]));
    dp_link_update(b);
    EXPECT_EQ(b->gap_answer_ms, 4) << "the answer's time is measured";
    EXPECT_EQ(receive(sa), std::vector<Bytes>{ack(1)}) << "the gap closed";
    // An answer to a request made twice may be to either: it times nothing.
    EXPECT_FALSE(feed(b, f[3]));
    dp_link_update(b);
    ASSERT_EQ(receive(sa), std::vector<Bytes>{resend(2, 1)});
    b->last_gap_request_time = dp_getTimer() - 10;
    dp_link_update(b);
    ASSERT_EQ(receive(sa), std::vector<Bytes>{resend(2, 1)});
    rt::clock_step(1000.0 / 100);
    EXPECT_TRUE(feed(b, f[2]));
    dp_link_update(b);
    EXPECT_EQ(b->gap_answer_ms, 4);
}

TEST_F(LinkPair, AnAnswerThatOvertakesTheFirstMissingFrameBringsItsRequestAgainAtOnce) {
    const std::vector<Bytes> f = send_numbered(12);
    for (int q : {1, 3, 5, 7, 9, 11}) EXPECT_FALSE(feed(b, f[static_cast<std::size_t>(q)]));
    dp_link_update(b);
    ASSERT_EQ(receive(sa, 6), (std::vector<Bytes>{resend(0, 1), resend(2, 1), resend(4, 1), resend(6, 1),
                                                  resend(8, 1), resend(10, 1)}));
    // The answer to a later request came, the first missing frame's did not: it was lost, and
    // only that frame is asked for again, at once.
    EXPECT_FALSE(feed(b, f[4]));
    dp_link_update(b);
    EXPECT_EQ(receive(sa), std::vector<Bytes>{resend(0, 1)});
    dp_link_update(b);
    EXPECT_TRUE(receive(sa, 0).empty()) << "once for each overtaking";
    // An answer to a request made before the new one proves nothing of it.
    EXPECT_FALSE(feed(b, f[2]));
    dp_link_update(b);
    EXPECT_TRUE(receive(sa, 0).empty());
    // 8 was asked for after 6 and came before 6 was the first missing frame: once it is, its
    // answer is overdue at once.
    EXPECT_FALSE(feed(b, f[8]));
    EXPECT_TRUE(feed(b, f[0]));
    EXPECT_EQ(b->receive_sequence, 6);
    dp_link_update(b);
    EXPECT_EQ(receive(sa), std::vector<Bytes>{resend(6, 1)});
    // 10 was asked for after every frame that came: its answer is not yet due.
    EXPECT_TRUE(feed(b, f[6]));
    EXPECT_EQ(b->receive_sequence, 10);
    dp_link_update(b);
    EXPECT_TRUE(receive(sa, 0).empty());
}

TEST_F(LinkPair, AnAcknowledgementGoesInTheStepTheLastGapCloses) {
    const std::vector<Bytes> f = send_numbered(4);
    EXPECT_FALSE(feed(b, f[1]));
    EXPECT_FALSE(feed(b, f[3]));
    dp_link_update(b);
    ASSERT_EQ(receive(sa, 2), (std::vector<Bytes>{resend(0, 1), resend(2, 1)}));
    // One gap closes, another stays open: the acknowledgement waits its time, and the last one
    // is not said again while the gap's request is on its way.
    EXPECT_TRUE(feed(b, f[0]));
    dp_link_update(b);
    EXPECT_TRUE(receive(sa, 0).empty());
    b->last_ack = 2;
    b->ack_repeats_left = 3;
    b->last_ack_time = dp_getTimer() - 21;
    dp_link_update(b);
    EXPECT_TRUE(receive(sa, 0).empty());
    EXPECT_TRUE(feed(b, f[2]));
    dp_link_update(b);
    EXPECT_EQ(receive(sa), std::vector<Bytes>{ack(3)});
}

TEST_F(LinkPair, AcknowledgementsComeAsSoonAsTheLinkAnswersRequests) {
    struct Case {
        double answer_ms;  // negative: no answer seen yet
        double since_ms;
        bool acks;
    };
    // Twice the answer's time and a millisecond, never past 20 ms: a sender whose window is
    // full waits on a lost acknowledgement no longer than on a lost frame.
    const Case cases[] = {{-1, 20, false}, {-1, 21, true}, {1, 3, false},   {1, 3.5, true},
                          {0, 1, false},   {0, 1.5, true}, {50, 20, false}, {50, 21, true}};
    for (const Case& c : cases) {
        b->gap_answer_ms = c.answer_ms;
        b->receive_sequence = 5;
        b->last_ack = 3;
        b->last_ack_time = dp_getTimer() - c.since_ms;
        b->last_receive_time = b->last_resend_from_time = dp_getTimer();
        dp_link_update(b);
        EXPECT_EQ(receive(sa, c.acks ? 1 : 0), c.acks ? std::vector<Bytes>{ack(4)} : std::vector<Bytes>{})
            << c.answer_ms << " " << c.since_ms;
    }
}

TEST_F(LinkPair, AStepWithNoFrameAcknowledgesAtOnceWhenAFewWait) {
    struct Case {
        std::int64_t waiting;  // frames taken since the last acknowledgement
        bool frame_came;       // in this step
        bool acks;
    };
    // A sender that stops may be waiting on just these; one still sending is acknowledged
    // every 64 frames or at the interval.
    const Case cases[] = {{15, false, false}, {16, false, true}, {16, true, false},
                          {63, true, false},  {64, true, true},  {64, false, true}};
    for (const Case& c : cases) {
        b->receive_sequence = 100 + c.waiting;
        b->last_ack = 100;
        b->last_ack_time = b->last_receive_time = b->last_resend_from_time = dp_getTimer();
        b->frame_came = c.frame_came;
        dp_link_update(b);
        EXPECT_EQ(receive(sa, c.acks ? 1 : 0),
                  c.acks ? std::vector<Bytes>{ack(99 + c.waiting)} : std::vector<Bytes>{})
            << c.waiting << " " << c.frame_came;
    }
}

TEST_F(LinkPair, ALostFirstFrameIsRecoveredLikeAnyOther) {
    const std::vector<Bytes> f = send_numbered(3);
    // Frame 0 is lost; 1 and 2 arrive and are parked.
    EXPECT_FALSE(feed(b, f[1]));
    EXPECT_FALSE(feed(b, f[2]));
    dp_link_update(b);
    const std::vector<Bytes> ask = receive(sa);
    ASSERT_EQ(ask, std::vector<Bytes>{resend(0, 1)}) << "only the missing frame";
    EXPECT_TRUE(feed(a, ask[0]));
    const std::vector<Bytes> again = receive(sb);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], f[0]) << "sent again byte for byte";
    for (const Bytes& d : again) feed(b, d);
    ASSERT_EQ(delivered().size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(delivered()[i].bytes, (Bytes{static_cast<std::uint8_t>(i)}));

    // A lone frame 1 lost after frame 0: the silence brings a request for it.
    const Bytes g = send({9})[0];
    (void)g;
    b->last_ack = b->receive_sequence;
    b->last_receive_time = b->last_resend_from_time = dp_getTimer() - 501;
    dp_link_update(b);
    EXPECT_EQ(receive(sa, 2), (std::vector<Bytes>{ack(2), resend_from(3)}));

    // A frame that comes again shows the other end missed our acknowledgement: it is repeated.
    EXPECT_FALSE(feed(b, f[0]));
    dp_link_update(b);
    EXPECT_EQ(receive(sa), std::vector<Bytes>{ack(2)});
}

// A machine on the bare wire still asks for every frame it lacks, so its links recover, but
// never says what it took: not for a frame that came again, nor in a silence.
TEST_F(LinkPair, OnTheBareWireALinkAsksForWhatItLacksButAcknowledgesNothing) {
    struct Bare {
        Bare() { g_dp_net_bare_wire = true; }
        ~Bare() { g_dp_net_bare_wire = false; }
    } bare;
    const std::vector<Bytes> f = send_numbered(4);
    // 0 and 1 arrive, 2 is lost, 3 is parked, and 0 comes again.
    for (int i : {0, 1, 3, 0}) feed(b, f[static_cast<size_t>(i)]);
    dp_link_update(b);
    EXPECT_EQ(receive(sa), std::vector<Bytes>{resend(2, 1)}) << "the gap alone";
    b->last_receive_time = b->last_resend_from_time = dp_getTimer() - 1001;
    dp_link_update(b);
    EXPECT_EQ(receive(sa), std::vector<Bytes>{resend_from(2)}) << "the silence's request alone";
}

// Every data frame that comes, good or bad, breaks a silence on the bare wire, as the base
// protocol has it: a copy or a damaged frame holds its "from" request off like a new frame.
// Ours counts only a frame that passed its checks and is new.
TEST_F(LinkPair, OnTheBareWireEveryDataFrameBreaksASilence) {
    const std::vector<Bytes> f = send_numbered(3);
    Bytes bad_payload = f[2];
    bad_payload[11] ^= 0xff;
    Bytes bad_header = f[2];
    bad_header[9] ^= 0xff;
    struct Case {
        const char* what;
        const Bytes& frame;
        bool bare;
        bool asks;  // the step after it asks for everything from frame 2
    };
    const Case cases[] = {
        {"a copy", f[0], true, false},        {"a copy", f[0], false, true},
        {"a damaged payload", bad_payload, true, false},
        {"a damaged payload", bad_payload, false, true},
        {"a damaged header", bad_header, true, false},
        {"a damaged header", bad_header, false, true},
        {"a new frame", f[2], true, false},   {"a new frame", f[2], false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.bare ? " on the bare wire" : ""));
        g_dp_net_bare_wire = c.bare;
        b->receive_sequence = 2;
        b->last_ack = 2;
        b->last_receive_time = b->last_resend_from_time = dp_getTimer() - 1001;
        feed(b, c.frame);
        dp_link_update(b);
        g_dp_net_bare_wire = false;
        const std::vector<Bytes> got = receive(sa, 0);
        const bool asked = std::find(got.begin(), got.end(), resend_from(2)) != got.end() ||
                           std::find(got.begin(), got.end(), resend_from(3)) != got.end();
        EXPECT_EQ(asked, c.asks);
    }
}

TEST_F(LinkPair, RequestsAreServedFromTheStore) {
    // A round trip of 0 ms: a frame may go again at once, however lately it went.
    a->rtt = 0;
    const std::vector<Bytes> f = send_numbered(4);
    struct Case {
        Bytes request;
        std::vector<int> frames;
    };
    const Case cases[] = {
        {resend(2, 3), {2, 3}},       // stops at the store's end
        {resend(1, 0), {}},           // a count of 0 sends nothing
        {resend_from(0), {0, 1, 2, 3}},
        {resend_from(4), {}},         // beyond the store
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(feed(a, c.request));
        std::vector<Bytes> want;
        for (int i : c.frames) want.push_back(f[static_cast<size_t>(i)]);
        EXPECT_EQ(receive(sb, want.size()), want);
    }
    // Once 0 and 1 are released (acknowledged twice, the hold time apart), a request from
    // before the head starts at the head.
    EXPECT_TRUE(feed(a, ack(1)));
    rt::clock_step(1000.0 / (dp_link_ack_hold_ms + 1));
    EXPECT_TRUE(feed(a, ack(1)));
    EXPECT_EQ(a->sent_head, 2);
    EXPECT_EQ(receive(sb), std::vector<Bytes>{f[3]}) << "said again: the last frame goes again";
    EXPECT_TRUE(feed(a, resend_from(0)));
    EXPECT_EQ(receive(sb, 2), (std::vector<Bytes>{f[2], f[3]}));
}

// A request brings back at most 64 frames, and the requests of a link together no more than
// the frames it sent (each earns one sent again), 16 a second more, and one request's worth
// on a new link: a stream of requests, forged in the other end's name or not, makes the link
// send at most its own traffic again, and the rest are dropped.
TEST_F(LinkPair, RequestsAreServedWithinWhatTheLinksOwnFramesEarn) {
    const auto frames_at = [this](int s) {
        size_t n = 0;
        for (const Bytes& d : receive(s, 0)) n += !d.empty() && d[0] == 171;
        return n;
    };
    // A round trip of 0 ms: a frame may go again at once, however lately it went.
    a->rtt = 0;
    send_numbered(200);
    struct Step {
        const char* name;
        double after_ms;
        int requests;  // "from 0", or runs of 256 from 0 when negative
        int sent_before;  // new frames sent first
        size_t served;
    };
    const Step steps[] = {
        {"one request", 0, 1, 0, 64},
        {"a run of 256", 0, -1, 0, 64},
        {"a stream", 0, 1000, 0, 200 + 64 - 128},
        {"a second later", 1000, 1000, 0, 16},
        {"after ten new frames", 0, 1000, 10, 10},
    };
    for (const Step& s : steps) {
        if (s.after_ms > 0) rt::clock_step(1000.0 / s.after_ms);
        if (s.sent_before > 0) send_numbered(s.sent_before);
        const Bytes request = s.requests > 0 ? resend_from(0) : resend(0, 256);
        for (int i = 0; i < std::abs(s.requests); ++i) EXPECT_TRUE(feed(a, request));
        EXPECT_EQ(frames_at(sb), s.served) << s.name;
    }
    EXPECT_FALSE(a->destroyed);
}

TEST_F(LinkPair, AnAcknowledgementSaidAgainAfterARoundTripBringsTheLastFrameThenOnItsWayAgain) {
    std::vector<Bytes> f = send_numbered(4);
    a->rtt = 10;
    EXPECT_TRUE(feed(a, ack(1)));  // news: 0 and 1 are in, 2 and 3 on their way
    f.push_back(send({4})[0]);
    struct Case {
        double after_ms;
        std::uint32_t acked;
        std::vector<Bytes> again;
    };
    const Case cases[] = {
        {10, 1, {}},     // within a round trip 2 and 3 may yet arrive
        {1, 1, {f[3]}},  // they did not: 3 may have gone with nothing behind it (4 may yet arrive)
        {0, 1, {f[3]}},  // once for each repetition
        {0, 0, {}},      // an older one says nothing new
        {0, 4, {}},      // everything is in
        {20, 4, {}},     // and stays so
    };
    for (const Case& c : cases) {
        if (c.after_ms > 0) rt::clock_step(1000.0 / c.after_ms);
        EXPECT_TRUE(feed(a, ack(c.acked)));
        EXPECT_EQ(receive(sb, c.again.size()), c.again) << c.after_ms << " " << c.acked;
    }
}

TEST_F(LinkPair, FailedSendsWaitAndJoinTheStoreInOrder) {
    const int m = rt::buffer_create(1, rt::buffer_grow);
    rt::buffer_write(m, rt::buffer_u8, 7);
    a->socket.reset();
    EXPECT_FALSE(dp_link_send(a, m));
    EXPECT_TRUE(said("Sending to nowhere ("));
    a->socket = sa;
    EXPECT_TRUE(dp_link_send(a, m));
    EXPECT_EQ(a->retry.size(), 1u);
    EXPECT_EQ(a->sent.size(), 1u);
    receive(sb);
    dp_link_update(a);
    EXPECT_TRUE(a->retry.empty());
    ASSERT_EQ(a->sent.size(), 2u);
    EXPECT_EQ(rt::buffer_peek(*a->sent[0].buffer, 1, rt::buffer_u32), 0);
    EXPECT_EQ(rt::buffer_peek(*a->sent[1].buffer, 1, rt::buffer_u32), 1);
    EXPECT_EQ(receive(sb).size(), 1u);
    // A request from 0, a round trip later (none measured yet: 250 ms), brings both, in order.
    rt::clock_step(1000.0 / 250);
    EXPECT_TRUE(feed(a, resend_from(0)));
    const std::vector<Bytes> got = receive(sb, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0][1], 0);
    EXPECT_EQ(got[1][1], 1);
    rt::buffer_delete(m);
}

TEST_F(LinkPair, DestroyTellsTheOtherEndOnceAndKeepsTheAddress) {
    dp_link_destroy(a, true);
    const std::vector<Bytes> got = receive(sb);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], 171);
    EXPECT_EQ(got[0][11], msg_leaving);
    EXPECT_TRUE(a->destroyed);
    EXPECT_TRUE(a->sent.empty());
    EXPECT_FALSE(a->samples.has_value());
    EXPECT_EQ(dp_link_print(*a), "[u-5 @127.0.0.1:" + std::to_string(port_b) + "]");
    dp_link_destroy(a, true);
    EXPECT_TRUE(said("Trying to destroy a Link for a second time."));
    EXPECT_TRUE(receive(sb, 0).empty()) << "a second destroy sends nothing";
    dp_link_update(a);  // left alone
}

TEST(LinkRecord, ANewLinkAndItsText) {
    dp_init();
    g_dp_debug_state = 0;
    const dp_link_ref l = dp_link_create();
    EXPECT_FALSE(l->socket.has_value());
    EXPECT_EQ(l->url, "");
    EXPECT_EQ(l->port, -1);
    EXPECT_EQ(l->uid, -5);
    EXPECT_EQ(l->role, 0);
    EXPECT_TRUE(l->resend_requests);
    EXPECT_EQ(l->rtt, -1);
    EXPECT_EQ(l->start_reply_time, -1);
    EXPECT_EQ(l->samples->size(), 11u);
    EXPECT_EQ(l->last_receive_time, l->probe_time);
    EXPECT_EQ(dp_link_print(*l), "[u-5 @:-1]");
    l->uid = 3;
    l->port = 5000;
    EXPECT_EQ(dp_link_print(*l), "[u3 @:5000]");
    dp_link_destroy(l);
}

TEST(LinkRecord, ListsFindByEndpointOrUidAndRemoveOneEntry) {
    dp_init();
    g_dp_debug_state = 0;
    const dp_link_ref x = dp_link_create(1, "10.0.0.1", 7000);
    const dp_link_ref y = dp_link_create(2, "10.0.0.2", 7000);
    x->uid = 4;
    std::vector<dp_link_ref> list{x, y, x};
    g_dp_use_tcp = false;
    EXPECT_EQ(dp_link_list_find(list, 9, "10.0.0.2", 7000), y) << "datagrams: any socket";
    EXPECT_EQ(dp_link_list_find(list, 2, "10.0.0.3", 7000), nullptr);
    g_dp_use_tcp = true;
    EXPECT_EQ(dp_link_list_find(list, 2, "", 0), y) << "streams: the socket alone";
    g_dp_use_tcp = false;
    EXPECT_EQ(dp_link_list_findUID(list, 4), x);
    dp_link_list_remove(list, x);
    EXPECT_EQ(list, (std::vector<dp_link_ref>{y, x}));
    const dp_link_ref z = dp_link_create();
    dp_link_list_remove(list, z);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(x->uid, 4);
    // A queued link leaves the queue when it is destroyed, so nothing destroys it twice.
    g_dp_net_queue_list = {y, z};
    dp_link_destroy(y);
    EXPECT_EQ(g_dp_net_queue_list, std::vector<dp_link_ref>{z});
    g_dp_net_queue_list.clear();
    dp_link_destroy(x);
    dp_link_destroy(z);
}

}  // namespace
}  // namespace linktest
