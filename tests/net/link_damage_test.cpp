// A damaged datagram of any kind costs a link nothing: every bit of every kind of datagram the
// layer knows is flipped in turn, and the link still delivers every message exactly once and
// in order. And what a sender keeps: acknowledged frames are let go only beyond doubt, a
// request for frames no longer kept is said once, and a link whose other end acknowledges
// nothing ends at its bound.
#include "net/link_fixture.h"

#include <utility>

#include "lockstep/queries.h"
#include "net/messages.h"

namespace linktest {
namespace {

// The library's clock moves on by ms.
void advance(double ms) {
    rt::clock_step(1000.0 / ms);
}

class LinkDamage : public LinkPair {
  protected:
    // Fresh links at both ends, nothing delivered yet.
    void renew() {
        for (dp_link_ref* l : {&a, &b}) {
            if (!(*l)->destroyed) dp_link_destroy(*l);
        }
        rt::network_poll([](const rt::NetworkEvent&) {});
        a = dp_link_create(sa, "127.0.0.1", port_b);
        b = dp_link_create(sb, "127.0.0.1", port_a);
        a->role = b->role = g_dp_link_CTR_CURRENT;
        delivered().clear();
        sent_count = 0;
    }

    // Sends the next message on a: one byte, its number.
    void send_next() {
        const int m = buffer_of({static_cast<std::uint8_t>(sent_count++)});
        dp_link_send(a, m, 1);
        rt::buffer_delete(m);
    }

    // Everything waiting at either socket, by the socket it reached.
    std::vector<std::pair<int, Bytes>> take() {
        std::vector<std::pair<int, Bytes>> got;
        rt::network_poll([&](const rt::NetworkEvent& e) {
            if (e.type == rt::network_type_data) got.emplace_back(e.id, bytes_of(e.buffer, e.size));
        });
        return got;
    }

    // One step of a clean network: what arrived goes to its link, then both upkeeps run and
    // the clock moves on.
    void step(double ms = 20) {
        for (const auto& [socket, d] : take()) feed(socket == sa ? a : b, d);
        dp_link_update(a);
        dp_link_update(b);
        advance(ms);
    }

    // The messages b delivered are 0, 1, ... sent_count - 1, each once.
    ::testing::AssertionResult all_delivered_in_order() {
        if (delivered().size() != static_cast<size_t>(sent_count)) {
            return ::testing::AssertionFailure()
                   << delivered().size() << " of " << sent_count << " messages delivered";
        }
        for (int i = 0; i < sent_count; ++i) {
            if (delivered()[static_cast<size_t>(i)].bytes != Bytes{static_cast<std::uint8_t>(i)}) {
                return ::testing::AssertionFailure() << "message " << i << " out of place";
            }
        }
        return ::testing::AssertionSuccess();
    }

    int sent_count = 0;
};

TEST_F(LinkDamage, NoSingleFlippedBitOfAnyDatagramCostsAMessage) {
    // Where each damaged datagram does its worst: a sent frames 0 to 9, b took 0 to 4 and lost
    // the rest. b's acknowledgement, resend-from and gap requests name exactly the frames at the
    // edge of what it holds; the hellos and the hole punch come from b too; the data frame is
    // a's frame 5 on its way to b.
    struct Kind {
        const char* name;
        Bytes genuine;
        bool to_b;  // the datagram goes to b (else to a)
    };
    const Kind kinds[] = {
        {"acknowledgement", cat({{msg_ack}, le32(4)}), false},
        {"resend-from", cat({{msg_resend_from}, le32(5)}), false},
        {"resend", cat({{msg_resend}, le32(5), le32(5)}), false},
        {"hello", {msg_udp_hi}, false},
        {"hello answer", {msg_udp_hi2}, false},
        {"hole punch", {msg_holepunch}, false},
        {"data frame", {}, true},
    };
    int cases = 0;
    for (const Kind& kind : kinds) {
        for (size_t bit = 0;; ++bit) {
            renew();
            for (int i = 0; i < 10; ++i) send_next();
            std::vector<Bytes> frames;
            for (const auto& [socket, d] : take()) {
                if (socket == sb) frames.push_back(d);
            }
            ASSERT_EQ(frames.size(), 10u);
            for (int i = 0; i < 5; ++i) feed(b, frames[static_cast<size_t>(i)]);
            Bytes d = kind.to_b ? frames[5] : kind.genuine;
            if (bit >= d.size() * 8) break;
            d[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            feed(kind.to_b ? b : a, d);
            // The clean network from here on: a second of new messages, then a silence long
            // past the time a sender holds what was acknowledged, then another second.
            for (int i = 0; i < 50; ++i) {
                send_next();
                step();
            }
            advance(dp_link_ack_hold_ms + 1000);
            for (int i = 0; i < 50; ++i) {
                send_next();
                step();
            }
            for (int i = 0; i < 10; ++i) step();
            EXPECT_TRUE(all_delivered_in_order()) << kind.name << ", bit " << bit;
            EXPECT_FALSE(a->destroyed || b->destroyed) << kind.name << ", bit " << bit;
            ++cases;
        }
    }
    EXPECT_EQ(cases, 8 * (5 + 5 + 9 + 1 + 1 + 1 + 16));
}

TEST_F(LinkDamage, AcknowledgedFramesGoOnlyWhenNamedAgainAfterTheHoldAndNotAskedFor) {
    for (int i = 0; i < 3; ++i) send_next();
    take();
    const Bytes ack2 = cat({{msg_ack}, le32(2)});
    EXPECT_TRUE(feed(a, ack2));
    EXPECT_EQ(a->sent.size(), 3u) << "held, not let go";
    // Long after, an acknowledgement that names fewer frames lets go of those alone.
    advance(dp_link_ack_hold_ms + 1);
    EXPECT_TRUE(feed(a, cat({{msg_ack}, le32(0)})));
    EXPECT_EQ(a->sent.size(), 2u);
    EXPECT_EQ(a->sent_head, 1);
    // A request for frame 1 after the acknowledgement: it was wrong from frame 1 on.
    EXPECT_TRUE(feed(a, cat({{msg_resend_from}, le32(1)})));
    EXPECT_EQ(a->acked_through, 1);
    EXPECT_TRUE(feed(a, ack2));
    EXPECT_EQ(a->sent.size(), 2u) << "1 and 2 start their hold again";
    advance(dp_link_ack_hold_ms);
    EXPECT_TRUE(feed(a, ack2));
    EXPECT_EQ(a->sent.size(), 2u) << "the hold is strict";
    advance(1);
    EXPECT_TRUE(feed(a, ack2));
    EXPECT_TRUE(a->sent.empty());
    EXPECT_EQ(a->sent_head, 3);
    EXPECT_EQ(a->kept_bytes, 0);
    // An acknowledgement of a frame never sent names nothing.
    send_next();
    EXPECT_TRUE(feed(a, cat({{msg_ack}, le32(4)})));
    EXPECT_EQ(a->acked_through, 3);
}

TEST_F(LinkDamage, ARequestForFramesNoLongerKeptIsSaidOnceWhenItGoesOn) {
    for (int i = 0; i < 4; ++i) send_next();
    take();
    const Bytes ack3 = cat({{msg_ack}, le32(3)});
    feed(a, ack3);
    advance(dp_link_ack_hold_ms + 1);
    feed(a, ack3);
    ASSERT_EQ(a->sent_head, 4);
    const std::string line = "[u-5 @127.0.0.1:" + std::to_string(port_b) +
                             "] keeps asking for packets #1-2, which are no longer kept: the link "
                             "cannot recover.";
    const auto count = [&] {
        int n = 0;
        for (const std::string& l : lines) n += l.find("no longer kept") != std::string::npos;
        return n;
    };
    // One request, or a damaged one, says nothing; one naming other frames starts over.
    feed(a, cat({{msg_resend}, le32(1), le32(2)}));
    advance(999);
    feed(a, cat({{msg_resend}, le32(1), le32(2)}));
    EXPECT_EQ(count(), 0);
    feed(a, cat({{msg_resend_from}, le32(0)}));
    advance(1000);
    feed(a, cat({{msg_resend}, le32(1), le32(2)}));
    EXPECT_EQ(count(), 0);
    advance(1000);
    feed(a, cat({{msg_resend}, le32(1), le32(2)}));
    EXPECT_TRUE(said(line));
    advance(1000);
    feed(a, cat({{msg_resend}, le32(1), le32(2)}));
    feed(a, cat({{msg_resend_from}, le32(0)}));
    advance(1000);
    feed(a, cat({{msg_resend_from}, le32(0)}));
    EXPECT_EQ(count(), 1) << "once per link";
}

TEST_F(LinkDamage, ALinkWhoseOtherEndAcknowledgesNothingEndsAtItsBound) {
    // Links without a socket: every frame sent stays kept, in the retry list. The frames kept
    // before the test's own stand in as entries without buffers (nothing sends them again
    // here), so the bounds are met without making a quarter of a million buffers.
    g_dp_debug_warnings = 0;
    const int m = buffer_of({42});
    const dp_link_ref quiet = dp_link_create(std::nullopt, "127.0.0.1", 7);
    quiet->retry.resize(dp_link_kept_max - 2);
    for (int i = 0; i < 2; ++i) dp_link_send(quiet, m, 1);
    EXPECT_FALSE(quiet->destroyed) << "the bound itself is kept";
    EXPECT_EQ(quiet->retry.size(), dp_link_kept_max);
    dp_link_send(quiet, m, 1);
    EXPECT_TRUE(quiet->destroyed);
    EXPECT_TRUE(quiet->retry.empty());
    EXPECT_EQ(quiet->kept_bytes, 0);
    EXPECT_TRUE(said("Closing [u-5 @127.0.0.1:7]: it keeps " + std::to_string(dp_link_kept_max + 1) +
                     " frames (" + std::to_string(3 * (1 + msg_data_overhead)) +
                     " bytes) that the other end has not acknowledged, more than a link may "
                     "keep."));

    // The bytes bound, met by long messages as much as by many.
    const dp_link_ref long_quiet = dp_link_create(std::nullopt, "127.0.0.1", 8);
    long_quiet->kept_bytes = dp_link_kept_bytes_max - (1 + msg_data_overhead);
    dp_link_send(long_quiet, m, 1);
    EXPECT_FALSE(long_quiet->destroyed);
    dp_link_send(long_quiet, m, 1);
    EXPECT_TRUE(long_quiet->destroyed);
    EXPECT_TRUE(said("Closing [u-5 @127.0.0.1:8]: it keeps 2 frames (" +
                     std::to_string(dp_link_kept_bytes_max + 1 + msg_data_overhead) + " bytes)"));
    rt::buffer_delete(m);
}

TEST_F(LinkDamage, AFastLinkLetsItsOldestAcknowledgedFramesGoAtItsBound) {
    // A link sending fast enough holds more acknowledged frames than its bounds allow: it
    // must not end for it, nor hold more of them than it may. Its store stands full (the hold of every frame not out); the link
    // has no socket, so the frame it sends now waits in the retry list and passes the bound.
    g_dp_debug_warnings = 0;
    const int m = buffer_of({42});
    const int frame_size = 1 + msg_data_overhead;
    struct Case {
        std::size_t frames;
        int size;  // of each kept frame
        std::size_t acknowledged;  // from the oldest
        std::size_t let_go;  // 0: the link ends
    };
    constexpr auto held_max = static_cast<std::size_t>(dp_link_acked_held_max);
    const Case cases[] = {
        // More acknowledged frames than a link holds: the oldest go, down to seven eighths.
        {held_max + 1000, frame_size, held_max + 1000, held_max / 8 + 1000},
        // By frames: all acknowledged, so the same.
        {dp_link_kept_max, frame_size, dp_link_kept_max, dp_link_kept_max - held_max + held_max / 8},
        // By bytes: frames of a 1024th of the bytes bound each.
        {1024, static_cast<int>(dp_link_kept_bytes_max / 1024), 1024, 129},
        // None acknowledged: the other end takes nothing, and the link ends.
        {dp_link_kept_max, frame_size, 0, 0},
    };
    for (const Case& c : cases) {
        const dp_link_ref fast = dp_link_create(std::nullopt, "127.0.0.1", 9);
        for (std::size_t i = 0; i < c.frames; ++i) {
            const int frame = rt::buffer_create(msg_data_overhead);
            rt::buffer_poke(frame, 1, rt::buffer_u32, static_cast<double>(i));
            fast->sent.push_back({frame, c.size, i < c.acknowledged ? 0.0 : -1.0});
        }
        fast->kept_bytes = static_cast<std::int64_t>(c.frames) * c.size;
        fast->send_sequence = static_cast<std::int64_t>(c.frames);
        fast->acked_through = static_cast<std::int64_t>(c.acknowledged);
        EXPECT_FALSE(dp_link_send(fast, m, 1));
        if (c.let_go == 0) {
            EXPECT_TRUE(fast->destroyed) << c.acknowledged;
            continue;
        }
        ASSERT_FALSE(fast->destroyed) << c.frames;
        EXPECT_EQ(fast->sent.size(), c.frames - c.let_go);
        EXPECT_EQ(fast->sent_head, static_cast<std::int64_t>(c.let_go));
        EXPECT_EQ(rt::buffer_peek(*fast->sent.front().buffer, 1, rt::buffer_u32),
                  static_cast<double>(c.let_go));
        EXPECT_EQ(fast->retry.size(), 1u);
        EXPECT_EQ(fast->kept_bytes,
                  static_cast<std::int64_t>(c.frames - c.let_go) * c.size + frame_size);
        dp_link_destroy(fast);
    }
    rt::buffer_delete(m);
}

}  // namespace
}  // namespace linktest
