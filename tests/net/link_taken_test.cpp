// What a link learns of the frames the other end took, and what it does with it: requests only
// for frames shown taken are stale (served by nobody, ending nothing, hearing no one), frames
// nobody has shown taken go again unasked to an other end that never asks for them, and only a
// frame that passed its checks and is new, or a control message naming frames not yet shown
// taken, counts as hearing the other end. And the requests of a machine on the bare wire.
#include "net/link_fixture.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "lockstep/queries.h"
#include "net/messages.h"
#include "net/protocol.h"
#include "net/trip_time.h"
#include "runtime/clock.h"

namespace linktest {
namespace {

void advance(double ms) {
    rt::clock_step(1000.0 / ms);
}

Bytes control(std::uint8_t code, std::uint32_t q) {
    return cat({{code}, le32(q)});
}

Bytes resend(std::uint32_t q, std::uint32_t k) {
    return cat({{msg_resend}, le32(q), le32(k)});
}

// The bare wire for the duration of a scope.
struct BareWire {
    BareWire() { g_dp_net_bare_wire = true; }
    ~BareWire() { g_dp_net_bare_wire = false; }
};

class LinkTaken : public LinkPair {
  protected:
    // The link receives a msg_rtt, as the dispatcher hands it on in a network step of its own:
    // it answers with its next probe.
    static void trip_time(const dp_link_ref& link, Bytes report = le32(0)) {
        ++g_dp_net_steps;
        const int m = buffer_of(report);
        rt::buffer_seek(m, rt::buffer_seek_start, 0);
        dp_msg_reader in(m);
        dp_net_packet__rtt_handle(link, in);
        rt::buffer_delete(m);
    }

    // A fresh pair of current links in place of the old, nothing waiting at a's socket.
    void fresh_pair() {
        dp_link_destroy(a);
        dp_link_destroy(b);
        receive(sa, 0);
        a = dp_link_create(sa, "127.0.0.1", port_b);
        b = dp_link_create(sb, "127.0.0.1", port_a);
        a->role = b->role = g_dp_link_CTR_CURRENT;
        proven(a);
        proven(b);
    }

    // Data datagrams waiting at the socket, dropped.
    size_t frames_at(int s) {
        size_t n = 0;
        for (const Bytes& d : receive(s, 0)) n += !d.empty() && d[0] == msg_data;
        return n;
    }

    // How b keeps its link: as our machines do, on the bare wire, or not at all (it never asks
    // for anything).
    enum class Upkeep { ours, bare, none };

    // Steps of a network that loses nothing more: what arrived goes to its link, the upkeeps
    // run, the clock moves on 20 ms. The data frames a sent.
    size_t run(double ms, Upkeep of_b) {
        size_t frames = 0;
        for (double t = 0; t < ms; t += 20) {
            rt::network_poll([&](const rt::NetworkEvent& e) {
                if (e.type != rt::network_type_data) return;
                const Bytes d = bytes_of(e.buffer, e.size);
                if (e.id == sb && !d.empty() && d[0] == msg_data) {
                    ++frames;
                    if (lose_copy && lose_copy(d)) return;
                }
                feed(e.id == sa ? a : b, d);
            });
            dp_link_update(a);
            g_dp_net_bare_wire = of_b == Upkeep::bare;
            if (of_b != Upkeep::none) dp_link_update(b);
            g_dp_net_bare_wire = false;
            advance(20);
        }
        return frames;
    }

    // Whether a frame on its way to b is lost.
    std::function<bool(const Bytes&)> lose_copy;

    bool delivered_in_order(int n) {
        if (delivered().size() != static_cast<size_t>(n)) return false;
        for (int i = 0; i < n; ++i) {
            if (delivered()[static_cast<size_t>(i)].bytes != Bytes{static_cast<std::uint8_t>(i)}) return false;
        }
        return true;
    }
};

TEST_F(LinkTaken, TripTimeAnswersShowWhatTheOtherEndTook) {
    send_numbered(3);
    // The other end starts the exchange: its probe answers none of ours.
    trip_time(a);
    EXPECT_EQ(a->taken_through, 0);
    EXPECT_EQ(a->probes_unanswered, std::deque<std::int64_t>{3}) << "the answer went in frame 3";
    // Its next answers ours: frames 0 to 3 were taken, in order.
    trip_time(a);
    EXPECT_EQ(a->taken_through, 4);
    // Frames sent after the probe are not shown taken by its answer.
    send_numbered(2);
    trip_time(a);
    EXPECT_EQ(a->taken_through, 5);
    EXPECT_EQ(a->probes_unanswered, std::deque<std::int64_t>{7});
    // A msg_rtt too short to read answers nothing and moves nothing.
    trip_time(a, Bytes{0, 0});
    EXPECT_EQ(a->taken_through, 5);
    receive(sb, 0);
}

// A frame asked for again goes no sooner than a round trip after it last went, and that round
// trip is the least of the last few measured: an answer held up behind a frame lost on the way
// measures that frame's recovery too, and must not hold back what the other end asks for next.
TEST_F(LinkTaken, AFrameAskedForAgainWaitsTheLeastOfTheRecentRoundTrips) {
    const auto copies_of = [&](std::uint8_t q) {
        size_t n = 0;
        for (const Bytes& d : receive(sb, 0)) n += d.size() > 4 && d[0] == msg_data && d[1] == q;
        return n;
    };
    a->probe_time = dp_getTimer();
    advance(50);
    trip_time(a);  // the other end starts the exchange: a's answer is its first probe
    advance(5);
    trip_time(a);  // 5 ms
    advance(200);
    trip_time(a);  // 200 ms, held up
    ASSERT_EQ(a->rtt, 200);
    send_numbered(8);
    receive(sb, 0);
    EXPECT_TRUE(feed(a, resend(6, 1)));
    EXPECT_EQ(copies_of(6), 1u) << "a frame that went once goes at once";
    advance(2);
    EXPECT_TRUE(feed(a, resend(6, 1)));
    EXPECT_EQ(copies_of(6), 0u) << "within the least round trip its copy may yet arrive";
    advance(4);
    EXPECT_TRUE(feed(a, resend(6, 1)));
    EXPECT_EQ(copies_of(6), 1u) << "past the least round trip it goes again";
}

// Two exchanges on one link, ours and one the other end started as ours crossed it: each
// msg_rtt shows taken only the frames before the oldest probe still unanswered, and the other
// end's first shows nothing, so nothing the other end has not taken passes for taken.
TEST_F(LinkTaken, CrossedTripTimeExchangesShowNoMoreThanWasTaken) {
    dp_net_rtt_start(a);  // our probe, frame 0
    send_numbered(2);     // frames 1 and 2
    // Its own start crossed our probe: it may have taken nothing of ours.
    trip_time(a);  // we answer it in frame 3
    EXPECT_EQ(a->taken_through, 0);
    // Its answer to frame 0 comes; then its answer to frame 3 (frames 1 and 2 may be lost).
    trip_time(a);  // answered in frame 4
    EXPECT_EQ(a->taken_through, 1);
    trip_time(a);  // answered in frame 5
    EXPECT_EQ(a->taken_through, 4);
    EXPECT_EQ(a->probes_unanswered, (std::deque<std::int64_t>{4, 5}));
    // More exchanges than an honest link runs: answers are paired with probes no more.
    for (int i = 0; i < 70; ++i) dp_net_rtt_start(a);
    trip_time(a);
    trip_time(a);
    EXPECT_EQ(a->taken_through, 4);
    receive(sb, 0);
}

// A hello on a link whose exchange already runs starts no second one: a msg_rtt that came
// could then answer either, and the answer to an older probe would pass for the latest's.
TEST_F(LinkTaken, AHelloStartsNoSecondTripTimeExchange) {
    b->start_flag = true;
    b->trip_started = true;  // b answered a probe of a's already
    EXPECT_TRUE(feed(b, {msg_udp_hi2}));
    EXPECT_EQ(b->send_sequence, 0);
    EXPECT_FALSE(b->start_flag);
    // Without an exchange, the first hello starts one, once.
    b->start_flag = true;
    b->trip_started = false;
    EXPECT_TRUE(feed(b, {msg_udp_hi2}));
    EXPECT_TRUE(feed(b, {msg_udp_hi2}));
    EXPECT_EQ(b->send_sequence, 1);
    EXPECT_EQ(b->probes_unanswered, std::deque<std::int64_t>{0});
}

// Forged requests (anyone can send them from the other end's address) for frames the other end
// has shown it took, released (acknowledged beyond doubt) or still kept (a trip-time answer
// showed them taken), twice 1.2 s apart, from an other end that does not acknowledge (its
// acknowledgements do not keep pace: a machine of the base protocol sends none): the link
// lives and the other end is not heard, no acknowledgement is taken back, and none of a
// request's tail goes, though frames 10 and 11 were not shown taken (an honest receiver names
// the first frame it lacks). Only the first frame named, if kept, goes again: a gap's sent once
// at once, any other no sooner than a second after it last went; and once named past doubt, a
// run of at most 8 from it.
TEST_F(LinkTaken, RequestsForFramesShownTakenAreStale) {
    struct Case {
        const char* name;
        bool released;  // all 10 frames shown taken by acknowledgements; else 0-9 of 12 by a
                        // trip-time answer, 10 and 11 acknowledged only
        Bytes request;
        size_t served[2];  // frames sent again for the first request, and the second
    };
    const Case cases[] = {
        {"from 0, released", true, control(msg_resend_from, 0), {0, 0}},
        {"run from 0, released", true, resend(0, 256), {0, 0}},
        {"run within, released", true, resend(3, 2), {0, 0}},
        {"beyond what was sent", false, resend(12, 4), {0, 0}},
        {"gap 0-9, kept", false, resend(0, 10), {1, 8}},
        {"gap within, kept", false, resend(3, 2), {1, 2}},
        {"from 0, kept", false, control(msg_resend_from, 0), {0, 8}},
        {"from 4, kept", false, control(msg_resend_from, 4), {0, 8}},
        {"run from 0, kept", false, resend(0, 256), {0, 8}},
        {"run 8-11, kept", false, resend(8, 4), {0, 4}},
    };
    for (const Case& c : cases) {
        if (!a->destroyed) dp_link_destroy(a);
        a = dp_link_create(sa, "127.0.0.1", port_b);
        proven(a);
        if (c.released) {
            a->paced_acks = dp_link_paced_acks_min;  // released only beyond doubt
            for (int i = 0; i < 10; ++i) {
                send({static_cast<std::uint8_t>(i)});
                feed(a, control(msg_ack, static_cast<std::uint32_t>(i)));
            }
            advance(dp_link_ack_hold_ms + 1);
            feed(a, control(msg_ack, 9));
            ASSERT_EQ(a->sent_head, 10) << c.name;
            a->paced_acks = 0;
        } else {
            send_numbered(9);
            a->trip_heard = true;  // the exchange ran before: a msg_rtt now is an answer
            dp_net_rtt_start(a);   // frame 9 is the probe...
            trip_time(a);          // ...answered; the answer is frame 10
        }
        ASSERT_EQ(a->taken_through, 10) << c.name;
        if (!c.released) {
            send({11});
            feed(a, control(msg_ack, 11));  // 10 and 11 acknowledged, not yet beyond doubt
        }
        ASSERT_FALSE(dp_link_acknowledges(*a)) << c.name;
        receive(sb, 0);
        const double heard = a->last_control_time;
        const std::int64_t acked = a->acked_through;
        advance(1);
        for (int n = 0; n < 2; ++n) {
            EXPECT_TRUE(feed(a, c.request)) << c.name;
            EXPECT_EQ(frames_at(sb), c.served[n]) << c.name << " #" << n;
            advance(1200);
        }
        EXPECT_FALSE(a->destroyed) << c.name;
        EXPECT_FALSE(said("which are no longer kept")) << c.name;
        EXPECT_EQ(a->last_control_time, heard) << c.name << ": stale, not heard";
        EXPECT_EQ(a->acked_through, acked) << c.name << ": nothing un-acknowledged";
        dp_link_destroy(a);
    }
}

// A stream of requests for frames shown taken, in the name of an other end that does not
// acknowledge, at any rate and naming any first frames: what goes again for them comes out of
// an allowance of their own, 8 a second and 16 in store, and the allowance of requests for
// frames never shown taken is left whole.
TEST_F(LinkTaken, StaleRequestsOfAnEndThatDoesNotAcknowledgeSpendAnAllowanceOfTheirOwn) {
    send_numbered(40);
    a->trip_heard = true;
    dp_net_rtt_start(a);  // frame 40, the probe...
    trip_time(a);         // ...answered: 0-40 shown taken; frame 41 carries the next probe
    ASSERT_EQ(a->taken_through, 41);
    receive(sb, 0);
    const double allowance = a->resend_allowance;
    advance(1000);
    size_t went = 0;
    // Gap requests for 20 frames sent once, each named once, 200 a second for a second.
    for (int i = 0; i < 200; ++i) {
        feed(a, resend(static_cast<std::uint32_t>(i % 20), 2));
        went += frames_at(sb);
        advance(5);
    }
    EXPECT_LE(went, 16u + 8u) << "what the stale requests brought back";
    EXPECT_GE(went, 16u);
    EXPECT_GE(a->resend_allowance, allowance) << "the allowance of real requests";
    // A real request for a frame never shown taken is served at once.
    feed(a, resend(41, 1));
    EXPECT_EQ(frames_at(sb), 1u);
}

// An other end that does not acknowledge asked for frame 5 by a gap request, and a trip-time
// answer forged in its name then showed taken everything sent; later requests in its name name
// other frames (at any rate, shown taken). Frame 5 goes again a second, two and three seconds
// after the request, whatever shows it taken: three times and no more. Only in a match, once
// the end's own input came while frame 5 was shown taken (the repeats' floor past it), does it
// go no more: to such an end, a copy of a frame it holds puts off its asking after a silence.
TEST_F(LinkTaken, AFrameAskedForGoesAgainOnAClockNoShowingStops) {
    constexpr std::int64_t kNoFloor = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* name;
        std::int64_t floor;  // what was shown taken when the end's last input came
        size_t copies;
    } rows[] = {
        {"outside a match", kNoFloor, 3},
        {"its last input came before frame 5 was shown taken", 5, 3},
        {"its last input came once frame 5 was shown taken", 6, 0},
        {"its last input came once all were shown taken", 13, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_pair();
        send_numbered(12);
        receive(sb, 0);
        const auto copies_of_5 = [&] {
            size_t n = 0;
            for (const Bytes& d : receive(sb, 0))
                n += d.size() > 4 && d[0] == msg_data && d[1] == 5 && d[2] == 0;
            return n;
        };
        feed(a, resend(5, 2));
        EXPECT_EQ(copies_of_5(), 1u) << "the answer";
        a->trip_heard = true;
        dp_net_rtt_start(a);  // frame 12, the probe...
        trip_time(a);         // ...answered in its name: all shown taken
        ASSERT_EQ(a->taken_through, 13);
        a->repeat_floor = row.floor;
        size_t copies = 0;
        for (int t = 0; t < 5000; t += 20) {
            if (t < 2000) feed(a, resend(static_cast<std::uint32_t>(6 + t / 20 % 6), 1));
            dp_link_update(a);
            copies += copies_of_5();
            advance(20);
        }
        EXPECT_EQ(copies, row.copies);
        EXPECT_FALSE(dp_link_acknowledges(*a));
    }
}

// A trip-time answer forged in the name of an other end of ours shows taken frames it never
// took, and a receiver that lacks them asks for them again and again. Once it has named the same
// first frame for longer than two round trips and the margin, it is served all the same; it is
// still not heard by it, and the link does not end for it. A request said again within
// moments (a copy held back on the way), one that names a later first frame, and one for
// frames the other end has acknowledged since stay stale; a first frame not named for 2 s is
// doubted afresh.
TEST_F(LinkTaken, FramesShownTakenByAForgedAnswerComeBackWhenAskedForPastDoubt) {
    a->paced_acks =
        dp_link_paced_acks_min;  // an other end of ours, whose acknowledgements keep pace
    send_numbered(5);  // the other end took 0 and 1 alone
    feed(a, control(msg_ack, 1));
    a->trip_heard = true;
    dp_net_rtt_start(a);  // frame 5, the probe, lost as well
    trip_time(a);         // forged: 0-5 shown taken; frame 6 carries the next probe
    ASSERT_EQ(a->taken_through, 6);
    a->rtt = 100;  // past doubt after 250 ms
    receive(sb, 0);
    const double heard = a->last_control_time;
    struct Step {
        const char* name;
        double after_ms;
        Bytes request;
        size_t served;
    };
    const Step steps[] = {
        {"the first request", 0, resend(2, 4), 0},
        {"a copy held back", 10, resend(2, 4), 0},
        {"a later first frame", 100, resend(3, 3), 0},
        {"the first again, within the doubt", 100, resend(2, 4), 0},
        {"the first again, past doubt", 60, resend(2, 4), 4},
        {"and again", 300, resend(2, 2), 2},
        {"named no more for 2 s: doubted afresh", 2100, resend(2, 4), 0},
        {"past doubt again", 300, resend(2, 4), 4},
    };
    for (const Step& s : steps) {
        advance(s.after_ms);
        EXPECT_TRUE(feed(a, s.request)) << s.name;
        EXPECT_EQ(frames_at(sb), s.served) << s.name;
    }
    EXPECT_EQ(a->last_control_time, heard) << "stale requests hear nobody";
    feed(a, control(msg_ack, 3));  // the other end took 2 and 3 at last
    for (const Step& s : {Step{"acknowledged since", 10, resend(2, 4), 0},
                          Step{"acknowledged since, past doubt", 300, resend(2, 4), 0}}) {
        advance(s.after_ms);
        EXPECT_TRUE(feed(a, s.request)) << s.name;
        EXPECT_EQ(frames_at(sb), s.served) << s.name;
    }
    EXPECT_FALSE(a->destroyed);
    EXPECT_FALSE(said("which are no longer kept"));
}

// What was released past the link's bounds with no sign the other end took it cannot be given
// again: asked for again after a while, it ends the link, as before.
TEST_F(LinkTaken, FramesReleasedUntakenStillEndTheLinkWhenAskedForAgain) {
    g_dp_debug_warnings = 0;
    const dp_link_ref quiet = dp_link_create(std::nullopt, "127.0.0.1", 7);
    const auto kept_max = static_cast<std::int64_t>(dp_link_kept_max);
    for (std::int64_t i = 0; i < kept_max; ++i) {
        const int frame = rt::buffer_create(msg_data_overhead);
        rt::buffer_poke(frame, 1, rt::buffer_u32, static_cast<double>(i));
        quiet->sent.push_back({frame, msg_data_overhead, -1});
    }
    quiet->kept_bytes = kept_max * msg_data_overhead;
    quiet->send_sequence = kept_max;
    const int m = buffer_of({42});
    dp_link_send(quiet, m, 1);
    rt::buffer_delete(m);
    ASSERT_GT(quiet->sent_head, 0);
    EXPECT_EQ(quiet->taken_through, 0) << "releasing shows nothing taken";
    EXPECT_TRUE(feed(quiet, control(msg_resend_from, 0)));
    advance(1001);
    EXPECT_TRUE(feed(quiet, control(msg_resend_from, 0)));
    EXPECT_TRUE(quiet->destroyed);
    EXPECT_TRUE(said("which are no longer kept: the link cannot recover."));
}

// A forged acknowledgement, then a real loss: the real request takes the acknowledgement back
// and is served; and towards an other end that never acknowledges nor asks for anything, the
// acknowledgement hides nothing from the sender's own repeat.
TEST_F(LinkTaken, AForgedAcknowledgementThenARealLossStillRecovers) {
    const std::vector<Bytes> f = send_numbered(5);
    for (int i : {0, 1, 2, 4}) feed(b, f[static_cast<size_t>(i)]);
    EXPECT_TRUE(feed(a, control(msg_ack, 4)));  // forged
    EXPECT_EQ(a->acked_through, 5);
    dp_link_update(b);
    const std::vector<Bytes> ask = receive(sa, 2);
    ASSERT_FALSE(ask.empty());
    for (const Bytes& d : ask) feed(a, d);
    for (const Bytes& d : receive(sb)) feed(b, d);
    EXPECT_TRUE(delivered_in_order(5));
    EXPECT_EQ(a->acked_through, 3) << "taken back from the frame asked for";

    delivered().clear();
    dp_link_destroy(a);
    dp_link_destroy(b);
    a = dp_link_create(sa, "127.0.0.1", port_b);
    b = dp_link_create(sb, "127.0.0.1", port_a);
    a->role = b->role = g_dp_link_CTR_CURRENT;
    proven(a);
    proven(b);
    a->greeted = true;  // the probe in frame 0 went on a hello
    const std::vector<Bytes> g = send_numbered(3);
    feed(b, g[1]);
    feed(b, g[2]);
    feed(a, control(msg_ack, 2));  // forged
    run(2500, Upkeep::none);
    EXPECT_TRUE(delivered_in_order(3));
}

// Towards a machine of the base protocol alone (which never acknowledges, never asks for a lost
// frame 0 nor "from" before its receive sequence is past 1, and asks for a gap once), frames
// lost with nothing behind them go again unasked, about once a second, a short run from the
// oldest not shown taken, the next from where it ended. So does a frame past the first run
// whose one request was lost (the other end asks nothing more), and a frame it asked for by gap
// leads every run. Towards one that acknowledges, nothing goes unasked.
TEST_F(LinkTaken, TheSenderRepeatsWhatAMachineThatNeverAsksLacks) {
    struct Case {
        const char* name;
        std::vector<int> lost;
        bool greeted;
        int sent = 3;
        Upkeep upkeep = Upkeep::bare;
        double within_ms = 2200;  // two runs at most
        int copies_lost = 0;      // of the lost frame, sent again
        bool asked_by_gap = false;  // the other end asked for it once, by a gap request
    };
    const Case cases[] = {
        {"frame 0, the first probe on a peer link", {0}, true},
        {"frames 1 and 2, behind the join request", {1, 2}, false},
        {"frames 0 to 2", {0, 1, 2}, true},
        {"frame 20 of 24, its request lost", {20}, true, 24, Upkeep::none},
        // Within three runs, not a whole round of four runs and back.
        {"frame 2 of 64, its request and first copy lost", {2}, true, 64, Upkeep::none, 3200, 1},
        // Each run is twice as long as the last: the third reaches past the oldest 48.
        {"frame 20 of 48, its request and first copy lost", {20}, true, 48, Upkeep::none, 3200, 1},
        // The frame asked for leads each run, not only the run that reaches it in the round.
        {"frame 40 of 64 asked for by gap, its answer and next copy lost", {40}, true, 64, Upkeep::none,
         2200, 2, true},
    };
    for (const Case& c : cases) {
        delivered().clear();
        fresh_pair();
        a->greeted = c.greeted;
        if (!c.greeted) {
            // The other end's first frame came (the join request a host took).
            const int m = buffer_of({99});
            dp_link_send(b, m, 1);
            rt::buffer_delete(m);
            for (const Bytes& d : receive(sa)) feed(a, d);
            delivered().clear();
        }
        const std::vector<Bytes> f = send_numbered(c.sent);
        for (int i = 0; i < c.sent; ++i) {
            if (std::find(c.lost.begin(), c.lost.end(), i) == c.lost.end()) feed(b, f[static_cast<size_t>(i)]);
        }
        if (c.asked_by_gap) feed(a, resend(static_cast<std::uint32_t>(c.lost.front()), 1));
        int copies_lost = c.copies_lost;
        lose_copy = [&](const Bytes& d) {
            const bool lost = copies_lost > 0 && d.size() > 4 && d[1] == c.lost.front() &&
                              d[2] == 0 && d[3] == 0 && d[4] == 0;
            if (lost) --copies_lost;
            return lost;
        };
        const size_t went = run(c.within_ms, c.upkeep);
        lose_copy = nullptr;
        EXPECT_TRUE(delivered_in_order(c.sent)) << c.name;
        EXPECT_LE(went, 2u * static_cast<size_t>(c.sent)) << c.name << ": each frame twice at most";
    }
    // An other end whose acknowledgements keep pace: once all is acknowledged, nothing goes.
    delivered().clear();
    fresh_pair();
    a->greeted = b->greeted = true;
    for (int i = 0; i < 12; ++i) {
        const int m = buffer_of({static_cast<std::uint8_t>(i)});
        dp_link_send(a, m, 1);
        rt::buffer_delete(m);
        run(40, Upkeep::ours);
    }
    ASSERT_TRUE(dp_link_acknowledges(*a));
    EXPECT_EQ(run(3000, Upkeep::ours), 0u) << "all acknowledged: nothing unasked";
    EXPECT_TRUE(delivered_in_order(12));
}

// Only a frame that passed its checks and is new hears the other end; only an acknowledgement
// or request naming frames sent and not yet acknowledged, or not shown taken, says it lives.
TEST_F(LinkTaken, OnlyNewFramesAndLiveControlMessagesHearTheOtherEnd) {
    const std::vector<Bytes> f = send_numbered(4);
    feed(b, f[0]);
    feed(b, f[1]);
    // b sent two frames, and frame 0 was acknowledged.
    for (std::uint8_t i : {7, 8}) {
        const int m = buffer_of({i});
        dp_link_send(b, m, 1);
        rt::buffer_delete(m);
    }
    EXPECT_TRUE(feed(b, control(msg_ack, 0)));
    b->taken_through = 1;
    receive(sa, 0);
    Bytes bad_payload = f[2];
    bad_payload.back() ^= 1;
    Bytes bad_header = f[2];
    bad_header[10] ^= 1;
    struct Case {
        const char* name;
        Bytes datagram;
        bool frame_heard;
        bool control_heard;
    };
    const Case cases[] = {
        {"a one-byte 171", {msg_data}, false, false},
        {"a checked copy of a frame taken", f[0], false, false},
        {"a frame with a bad payload check", bad_payload, false, false},
        {"a frame with a bad header check", bad_header, false, false},
        {"a hello answer", {msg_udp_hi2}, false, false},
        {"a hello", {msg_udp_hi}, false, false},
        {"a hole punch", {msg_holepunch}, false, false},
        {"an acknowledgement of frame 0 again", control(msg_ack, 0), false, false},
        {"an acknowledgement of a frame never sent", control(msg_ack, 5), false, false},
        {"resend from 0, shown taken", resend(0, 1), false, false},
        {"a request beyond what was sent", control(msg_resend_from, 2), false, false},
        {"a new frame ahead, parked", f[3], true, false},
        {"the same frame ahead again", f[3], false, false},
        {"the next new frame", f[2], true, false},
        {"an acknowledgement naming frame 1", control(msg_ack, 1), false, true},
        {"a request for frame 1", resend(1, 1), false, true},
    };
    for (const Case& c : cases) {
        const double frame = b->last_receive_time;
        const double resend_clock = b->last_resend_from_time;
        const double ctl = b->last_control_time;
        advance(100);
        feed(b, c.datagram);
        EXPECT_EQ(b->last_receive_time > frame, c.frame_heard) << c.name;
        EXPECT_EQ(b->last_resend_from_time > resend_clock, c.frame_heard) << c.name;
        EXPECT_EQ(b->last_control_time > ctl, c.control_heard) << c.name;
        receive(sa, 0);
    }
    EXPECT_EQ(b->receive_sequence, 4);
}

// On the bare wire a link asks as the base protocol has it and no more.
TEST_F(LinkTaken, OnTheBareWireALinkAsksAsTheBaseProtocolHasIt) {
    BareWire bare;
    struct Case {
        const char* name;
        std::int64_t receive_sequence;
        double rtt;
        double silent_ms;
        std::vector<std::int64_t> parked;
        std::vector<Bytes> asks;
    };
    const Case cases[] = {
        {"receive sequence 1, silent", 1, -1, 5000, {}, {}},
        {"receive sequence 0, a frame parked", 0, -1, 10, {2}, {}},
        {"silent past 48 ms while no round trip", 2, -1, 49, {}, {control(msg_resend_from, 2)}},
        {"silent 48 ms", 2, -1, 48, {}, {}},
        {"silent past 650 ms, a round trip of 300", 2, 300, 651, {}, {control(msg_resend_from, 2)}},
        {"a long round trip waits its own", 5, 2000, 1001, {}, {}},
        {"past it", 5, 2000, 4051, {}, {control(msg_resend_from, 5)}},
        {"gaps: one request to the largest parked", 5, -1, 10, {7, 9, 10}, {resend(5, 5)}},
        {"one frame parked", 5, -1, 10, {6}, {resend(5, 1)}},
    };
    for (const Case& c : cases) {
        const dp_link_ref l = dp_link_create(sb, "127.0.0.1", port_a);
        l->receive_sequence = c.receive_sequence;
        l->rtt = c.rtt;
        for (std::int64_t q : c.parked) l->parked[q] = {dp_makeBuffer(1), 1};
        // The last resend-from request long ago: the silence alone decides.
        l->last_receive_time = dp_getTimer() - c.silent_ms;
        l->last_resend_from_time = dp_getTimer() - 10000;
        dp_link_update(l);
        EXPECT_EQ(receive(sa, c.asks.size()), c.asks) << c.name;
        // Nothing again while the receive sequence stays, however long the request waits; and
        // no resend-from within 500 ms of the last, however long the silence.
        l->last_receive_time = dp_getTimer() - 10000;
        l->last_resend_from_time = dp_getTimer() - 500;
        l->last_gap_request_time = dp_getTimer() - 5000;
        dp_link_update(l);
        EXPECT_TRUE(receive(sa, 0).empty()) << c.name;
        dp_link_destroy(l);
    }
}

}  // namespace
}  // namespace linktest
