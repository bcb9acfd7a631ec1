// A damaged datagram of any kind costs a link nothing: every bit of every kind of datagram the
// layer knows is flipped in turn, and the link still delivers every message exactly once and
// in order. And what a sender keeps: acknowledged frames are released only beyond doubt, a link
// whose other end keeps asking for frames no longer kept ends, and a link whose other end
// acknowledges nothing lives on past its bounds, letting its oldest frames go.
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
        proven(a);
        proven(b);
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
    EXPECT_EQ(a->sent.size(), 3u) << "held, not released";
    // Long after, an acknowledgement that names fewer frames releases those alone.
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

TEST_F(LinkDamage, ALinkAskedAgainAndAgainForFramesNoLongerKeptEnds) {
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
    // One request, or a damaged one, ends nothing; one naming other frames starts over.
    feed(a, cat({{msg_resend}, le32(1), le32(2)}));
    advance(999);
    feed(a, cat({{msg_resend}, le32(1), le32(2)}));
    EXPECT_FALSE(a->destroyed);
    feed(a, cat({{msg_resend_from}, le32(0)}));
    advance(1000);
    feed(a, cat({{msg_resend}, le32(1), le32(2)}));
    EXPECT_FALSE(a->destroyed);
    EXPECT_FALSE(said(line));
    advance(1000);
    feed(a, cat({{msg_resend}, le32(1), le32(2)}));
    EXPECT_TRUE(said(line));
    EXPECT_TRUE(a->destroyed) << "nothing can give the other end those frames";
}

TEST_F(LinkDamage, ALinkWhoseOtherEndAcknowledgesNothingLivesPastItsBounds) {
    // A peer may never acknowledge at all: past the bounds the oldest frames go, down to seven
    // eighths of them, and the link goes on. Links without a socket: every frame sent stays
    // kept, in the retry list.
    g_dp_debug_warnings = 0;
    const int m = buffer_of({42});
    const int frame_size = 1 + msg_data_overhead;
    const auto kept_max = static_cast<std::int64_t>(dp_link_kept_max);
    struct Case {
        std::int64_t frames;  // kept before the send, the last sent
        int size;             // of each
        std::int64_t released;  // by the send
    };
    const Case cases[] = {
        {kept_max - 1, frame_size, 0},  // the bound itself is kept
        {kept_max, frame_size, kept_max / 8 + 1},
        // The bytes bound, met by long messages as much as by many.
        {1024, static_cast<int>(dp_link_kept_bytes_max / 1024), 129},
    };
    for (const Case& c : cases) {
        const dp_link_ref quiet = dp_link_create(std::nullopt, "127.0.0.1", 7);
        for (std::int64_t i = 0; i < c.frames; ++i) {
            const int frame = rt::buffer_create(msg_data_overhead);
            rt::buffer_poke(frame, 1, rt::buffer_u32, static_cast<double>(i));
            quiet->sent.push_back({frame, c.size, -1});
        }
        quiet->kept_bytes = c.frames * c.size;
        quiet->send_sequence = c.frames;
        EXPECT_FALSE(dp_link_send(quiet, m, 1));
        ASSERT_FALSE(quiet->destroyed) << c.frames;
        EXPECT_EQ(quiet->sent_head, c.released) << c.frames;
        EXPECT_EQ(static_cast<std::int64_t>(quiet->sent.size()), c.frames - c.released);
        EXPECT_EQ(quiet->retry.size(), 1u) << "the frame just made is kept";
        EXPECT_EQ(quiet->kept_bytes, (c.frames - c.released) * c.size + frame_size);
        EXPECT_LE(dp_link_in_flight(*quiet), c.frames + 1 - c.released)
            << "what was released is in flight no more";
        dp_link_destroy(quiet);
    }
    // A link whose socket took nothing at all: its oldest unsent frames go the same way.
    const dp_link_ref stuck = dp_link_create(std::nullopt, "127.0.0.1", 8);
    for (std::int64_t i = 0; i < kept_max; ++i) {
        const int frame = rt::buffer_create(msg_data_overhead);
        rt::buffer_poke(frame, 1, rt::buffer_u32, static_cast<double>(i));
        stuck->retry.push_back({frame, frame_size, -1});
    }
    stuck->kept_bytes = kept_max * frame_size;
    stuck->send_sequence = kept_max;
    dp_link_send(stuck, m, 1);
    ASSERT_FALSE(stuck->destroyed);
    EXPECT_EQ(stuck->sent_head, kept_max / 8 + 1);
    EXPECT_EQ(static_cast<std::int64_t>(stuck->retry.size()), kept_max - kept_max / 8);
    EXPECT_EQ(rt::buffer_peek(*stuck->retry.front().buffer, 1, rt::buffer_u32),
              static_cast<double>(kept_max / 8 + 1));
    dp_link_destroy(stuck);
    rt::buffer_delete(m);
}

TEST_F(LinkDamage, AFastLinkReleasesItsOldestAcknowledgedFramesAtItsBound) {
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
        std::size_t released;
    };
    constexpr auto held_max = static_cast<std::size_t>(dp_link_acked_held_max);
    const Case cases[] = {
        // More acknowledged frames than a link holds: the oldest go, down to seven eighths.
        {held_max + 1000, frame_size, held_max + 1000, held_max / 8 + 1000},
        // By frames: all acknowledged, so the same.
        {dp_link_kept_max, frame_size, dp_link_kept_max, dp_link_kept_max - held_max + held_max / 8},
        // By bytes: frames of a 1024th of the bytes bound each.
        {1024, static_cast<int>(dp_link_kept_bytes_max / 1024), 1024, 129},
        // None acknowledged: the oldest go all the same, down to seven eighths.
        {dp_link_kept_max, frame_size, 0, dp_link_kept_max / 8 + 1},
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
        ASSERT_FALSE(fast->destroyed) << c.frames;
        EXPECT_EQ(fast->sent.size(), c.frames - c.released);
        EXPECT_EQ(fast->sent_head, static_cast<std::int64_t>(c.released));
        EXPECT_EQ(rt::buffer_peek(*fast->sent.front().buffer, 1, rt::buffer_u32),
                  static_cast<double>(c.released));
        EXPECT_EQ(fast->retry.size(), 1u);
        EXPECT_EQ(fast->kept_bytes,
                  static_cast<std::int64_t>(c.frames - c.released) * c.size + frame_size);
        dp_link_destroy(fast);
    }
    rt::buffer_delete(m);
}

}  // namespace
}  // namespace linktest
