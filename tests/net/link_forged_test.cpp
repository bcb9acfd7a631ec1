// A stream of requests forged in the other end's name, beside a real loss: the frame the other
// end truly lacks still comes back, the sender's own repeat still runs, and what the other end
// acknowledged is still released.
#include "net/link_fixture.h"

#include <algorithm>
#include <vector>

#include "net/messages.h"
#include "runtime/clock.h"

namespace linktest {
namespace {

Bytes resend_from(std::uint32_t q) {
    return cat({{msg_resend_from}, le32(q)});
}

Bytes resend(std::uint32_t q, std::uint32_t k) {
    return cat({{msg_resend}, le32(q), le32(k)});
}

std::uint32_t sequence_of(const Bytes& frame) {
    return frame[1] | frame[2] << 8 | frame[3] << 16 | static_cast<std::uint32_t>(frame[4]) << 24;
}

// a sends b one frame every 20 ms, as a host sends a joiner in a match, and both keep their
// links as our machines do; both have measured a round trip of 20 ms. Beside it runs the
// trip-time exchange, a probe in every fourth frame: each step shows a the frames up to the
// last probe b had taken by the step before. From frame 100 on, one frame in 70 is lost on its
// first way to b (but in the last 2 s), and a gets a forged request in b's name every 5 ms,
// 200 a second.
class LinkForged : public LinkPair {
  protected:
    static bool lost(std::uint32_t q) { return q >= 100 && q % 70 == 0; }

    // Steps of 20 ms for ms: a sends its next frame and gets the step's forged requests (none
    // when empty), what arrived goes to its link, the upkeeps run. The longest a lost frame
    // took to reach b (-1: one never did).
    double run(double ms, const Bytes& forged) {
        // By frame, when its first copy was lost (-1: it was not; -2: it was, and came since).
        std::vector<double> lost_at;
        double longest = 0;
        std::int64_t taken = a->taken_through;
        for (double t = 0; t < ms; t += 20) {
            const int m = buffer_of(next_message());
            dp_link_send(a, m, 2);
            rt::buffer_delete(m);
            ++sent;
            // Two of the step's forged requests come before what arrived, two after the upkeep.
            for (int i = 0; i < 2 && !forged.empty(); ++i) feed(a, forged);
            rt::network_poll([&](const rt::NetworkEvent& e) {
                if (e.type != rt::network_type_data) return;
                const Bytes d = bytes_of(e.buffer, e.size);
                if (e.id == sb && d.size() > 4 && d[0] == msg_data) {
                    const std::uint32_t q = sequence_of(d);
                    if (lost_at.size() <= q) lost_at.resize(q + 1, -1);
                    if (lost(q) && lost_at[q] == -1 && t < ms - 2000) {
                        lost_at[q] = t;
                        return;
                    }
                }
                const bool request = !d.empty() && (d[0] == msg_resend || d[0] == msg_resend_from);
                if (e.id == sa && request && lose_requests) return;
                feed(e.id == sa ? a : b, d);
            });
            dp_link_show_taken(*a, taken);
            taken = b->receive_sequence > 0 ? (b->receive_sequence - 1) / 4 * 4 + 1 : 0;
            dp_link_update(a);
            dp_link_update(b);
            for (int i = 0; i < 2 && !forged.empty(); ++i) feed(a, forged);
            rt::clock_step(1000.0 / 20);
            for (std::uint32_t q = 0; q < lost_at.size(); ++q) {
                if (lost_at[q] < 0 || b->receive_sequence <= q) continue;
                longest = std::max(longest, t + 20 - lost_at[q]);
                lost_at[q] = -2;
            }
        }
        for (const double at : lost_at) {
            if (at >= 0) return -1;
        }
        return longest;
    }

    // A fresh pair of links in place of the old, nothing waiting at either socket.
    void fresh_pair() {
        dp_link_destroy(a);
        dp_link_destroy(b);
        receive(sa, 0);
        receive(sb, 0);
        a = dp_link_create(sa, "127.0.0.1", port_b);
        b = dp_link_create(sb, "127.0.0.1", port_a);
        a->role = b->role = g_dp_link_CTR_CURRENT;
        proven(a);
        proven(b);
        a->rtt = b->rtt = 20;
        a->greeted = b->greeted = true;
        sent = 0;
        delivered().clear();
    }

    // a's next message, as run sends it: its number, in two bytes.
    Bytes next_message() const {
        return {static_cast<std::uint8_t>(sent), static_cast<std::uint8_t>(sent >> 8)};
    }

    bool delivered_in_order() const {
        for (size_t i = 0; i < delivered().size(); ++i) {
            if (delivered()[i].bytes !=
                Bytes{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}) {
                return false;
            }
        }
        return true;
    }

    int sent = 0;                // frames a sent
    bool lose_requests = false;  // every request b makes is lost on its way to a
};

// Whatever a forged request names (from the first frame ever sent, or that one alone), every
// lost frame comes back: at b's request within a few round trips, or, when every request of
// b's is lost, by a's own repeat within 2 s. And once the 10 s hold of b's acknowledgements is
// out, a releases what b took.
TEST_F(LinkForged, TheLostFramesComeBackAndWhatWasTakenIsReleased) {
    g_dp_debug_rel = 0;
    struct Case {
        const char* name;
        Bytes forged;
        bool lose_requests;
        double within_ms;
    };
    const Case cases[] = {
        {"from 0, b asks", resend_from(0), false, 500},
        {"from 0, b's requests lost", resend_from(0), true, 2000},
        {"frame 0 alone, b asks", resend(0, 1), false, 500},
        {"frame 0 alone, b's requests lost", resend(0, 1), true, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_pair();
        lose_requests = c.lose_requests;
        const double longest = run(24000, c.forged);
        EXPECT_GE(longest, 0) << "a lost frame never came";
        EXPECT_LE(longest, c.within_ms) << "a lost frame came late";
        EXPECT_GE(a->sent_head, sent - 600) << "what b took 12 s ago is not released";
        EXPECT_EQ(delivered().size(), static_cast<size_t>(b->receive_sequence));
        EXPECT_TRUE(delivered_in_order());
    }
}

// On a link whose acknowledgements keep pace, an acknowledgement damaged on its way names a
// frame b lacks: b's request for it is served all the same, since b never showed it taken.
TEST_F(LinkForged, AFrameADamagedAcknowledgementNamedComesBackWhenAskedFor) {
    g_dp_debug_rel = 0;
    fresh_pair();
    run(1000, {});
    ASSERT_TRUE(dp_link_acknowledges(*a));
    // The next frame is lost, the one after it arrives, and an acknowledgement of the one after
    // it reaches a.
    const std::uint32_t lost = static_cast<std::uint32_t>(sent);
    for (int i = 0; i < 2; ++i) {
        const Bytes m = next_message();
        ++sent;
        const std::vector<Bytes> went = send(m);
        ASSERT_EQ(went.size(), 1u);
        if (i == 1) feed(b, went[0]);
    }
    feed(a, cat({{msg_ack}, le32(lost + 1)}));
    ASSERT_EQ(a->acked_through, lost + 2);
    run(100, {});
    EXPECT_GT(b->receive_sequence, lost + 1) << "the frame never came";
    EXPECT_EQ(delivered().size(), static_cast<size_t>(sent));
    EXPECT_TRUE(delivered_in_order());
}

}  // namespace
}  // namespace linktest
