// The link layer's wire, byte for byte: checksums, frames, control datagrams; and the ordered,
// checked receipt of frames, damaged, early, repeated or lying ones included.
#include "net/link_fixture.h"

#include "lockstep/checksum.h"
#include "lockstep/queries.h"
#include "net/codec.h"
#include "net/messages.h"

namespace linktest {
namespace {

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

TEST(LinkChecksums, ReferenceValues) {
    struct Case {
        Bytes bytes;
        std::int32_t crc32;
        int crc16;
    };
    const Case cases[] = {
        {text("abc"), -347100478, 16781},
        {text("123456789"), -227313381, -1},
        {{}, 0, 0},
        {{0xAB, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 56532},
    };
    for (const Case& c : cases) {
        const int b = buffer_of(c.bytes);
        const int n = static_cast<int>(c.bytes.size());
        if (c.crc32 != 0 || n == 0) {
            EXPECT_EQ(dp_crc32(b, 0, n), c.crc32) << n << " bytes";
        }
        if (c.crc16 >= 0) {
            EXPECT_EQ(dp_crc16(b, 0, n), c.crc16) << n << " bytes";
        }
        rt::buffer_delete(b);
    }
}

TEST_F(LinkPair, AFramesBytesAreExact) {
    // An empty message: 15 bytes, header check 56532 for sequence 0, payload check 0.
    std::vector<Bytes> got = send({});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Bytes{0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0xD4, 0xDC, 0, 0, 0, 0}));

    // "abc" as frame 1.
    got = send(text("abc"));
    ASSERT_EQ(got.size(), 1u);
    const Bytes header{0xAB, 1, 0, 0, 0, 3, 0, 0, 0};
    const int hb = buffer_of(header);
    const int h = dp_crc16(hb, 0, 9);
    rt::buffer_delete(hb);
    EXPECT_EQ(got[0], cat({header, {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8)},
                           text("abc"), le32(static_cast<std::uint32_t>(-347100478))}));
    EXPECT_EQ(a->send_sequence, 2);
    EXPECT_EQ(a->sent.size(), 2u) << "kept until acknowledged";
}

TEST_F(LinkPair, ControlDatagramsAreExact) {
    // Each control datagram the layer sends, by what provokes it.
    b->receive_sequence = 5;
    b->last_ack = 5;  // nothing to acknowledge
    b->last_receive_time = dp_getTimer() - 501;
    b->last_resend_from_time = b->last_receive_time;
    dp_link_update(b);
    EXPECT_EQ(receive(sa, 2), (std::vector<Bytes>{cat({{173}, le32(4)}), cat({{172}, le32(5)})}));

    b->last_receive_time = b->last_resend_from_time = dp_getTimer();
    b->parked[7] = {dp_makeBuffer(1), 1};
    b->parked[10] = {dp_makeBuffer(1), 1};
    dp_link_update(b);
    EXPECT_EQ(receive(sa, 2), (std::vector<Bytes>{cat({{174}, le32(5), le32(2)}),
                                                 cat({{174}, le32(8), le32(2)})}));

    EXPECT_TRUE(feed(b, {211}));
    EXPECT_EQ(receive(sa), (std::vector<Bytes>{{212}}));
}

// A burst frames each message as a send of its own would, and its result is known at the call.
TEST_F(LinkPair, ABurstIsFramedAsSingleSendsAndKeptInOrder) {
    const Bytes one{1, 2, 3}, two{}, three(2000, 9);  // the third takes two frames
    Bytes all = one;
    all.insert(all.end(), three.begin(), three.end());
    const int buf = buffer_of(all);
    const std::vector<dp_link_message> burst{{0, 3}, {3, 0}, {3, 2000}, {-1, 4}, {0, 5000}};
    EXPECT_EQ(dp_link_send_burst(a, buf, burst), 3) << "the last two lie outside the buffer";
    const std::vector<Bytes> got = receive(sb, 4);
    ASSERT_EQ(got.size(), 4u);
    for (const Bytes& f : got) EXPECT_TRUE(feed(b, f));
    ASSERT_EQ(delivered().size(), 3u);
    EXPECT_EQ(delivered()[0].bytes, one);
    EXPECT_EQ(delivered()[1].bytes, Bytes{0}) << "an empty message comes in a buffer of one byte";
    EXPECT_EQ(delivered()[2].bytes, three);
    EXPECT_EQ(a->send_sequence, 4);
    ASSERT_EQ(a->sent.size(), 4u);
    // The same frames as one send at a time makes.
    const dp_link_ref c = dp_link_create(sa, "127.0.0.1", port_b);
    for (const auto& [offset, size] : {std::pair{0, 3}, {3, 0}, {3, 2000}}) {
        const int m = dp_makeBuffer(std::max(size, 1));
        rt::buffer_copy(buf, offset, size, m, 0);
        EXPECT_TRUE(dp_link_send(c, m, size));
        rt::buffer_delete(m);
    }
    EXPECT_EQ(receive(sb, 4), got);
    dp_link_destroy(c);
    // Without a socket nothing goes, and every frame waits in the retry list in order.
    a->socket.reset();
    EXPECT_EQ(dp_link_send_burst(a, buf, {{0, 3}, {3, 2000}}), 0);
    ASSERT_EQ(a->retry.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rt::buffer_peek(*a->retry[i].buffer, 1, rt::buffer_u32), 4.0 + static_cast<double>(i));
    }
    rt::buffer_delete(buf);
}

TEST_F(LinkPair, AcknowledgedFramesAreReleased) {
    std::vector<Bytes> frames;
    for (int i = 0; i < 3; ++i) {
        const std::vector<Bytes> got = send({static_cast<std::uint8_t>(i)});
        ASSERT_EQ(got.size(), 1u);
        frames.push_back(got[0]);
    }
    EXPECT_EQ(a->sent.size(), 3u);
    for (const Bytes& f : frames) EXPECT_TRUE(feed(b, f));
    EXPECT_EQ(delivered().size(), 3u);
    b->last_ack_time = dp_getTimer() - 1000;
    dp_link_update(b);
    const std::vector<Bytes> ack = receive(sa);
    ASSERT_EQ(ack.size(), 1u);
    EXPECT_EQ(ack[0], cat({{173}, le32(2)}));
    EXPECT_TRUE(feed(a, ack[0]));
    EXPECT_EQ(a->sent.size(), 3u) << "held until the acknowledgement is beyond doubt";
    rt::clock_step(1000.0 / (dp_link_ack_hold_ms + 1));
    EXPECT_TRUE(feed(a, ack[0]));
    EXPECT_TRUE(a->sent.empty());
    EXPECT_EQ(a->sent_head, 3);
    // Nothing new: the acknowledgement is said again three times while the last frame is
    // recent, in case it was lost while the sender waits on it, and then no more.
    for (int i = 0; i < 3; ++i) {
        b->last_ack_time = dp_getTimer() - 21;
        b->last_receive_time = b->last_resend_from_time = dp_getTimer();
        dp_link_update(b);
        EXPECT_EQ(receive(sa), (std::vector<Bytes>{cat({{173}, le32(2)})})) << i;
    }
    b->last_ack_time = dp_getTimer() - 21;
    dp_link_update(b);
    EXPECT_TRUE(receive(sa, 0).empty());
    // Nor after the last frame has grown old.
    b->ack_repeats_left = 3;
    b->last_receive_time = dp_getTimer() - 101;
    b->last_resend_from_time = dp_getTimer();
    dp_link_update(b);
    EXPECT_TRUE(receive(sa, 0).empty());
}

TEST_F(LinkPair, FramesAreDeliveredInOrderWhateverOrderTheyCome) {
    const std::vector<Bytes> f = send_numbered(4);
    EXPECT_TRUE(feed(b, f[0]));
    EXPECT_FALSE(feed(b, f[2]));
    EXPECT_FALSE(feed(b, f[3]));
    EXPECT_FALSE(feed(b, f[3])) << "a second early copy is ignored";
    EXPECT_EQ(b->parked.size(), 2u);
    EXPECT_EQ(b->parked.rbegin()->first, 3);
    ASSERT_EQ(delivered().size(), 1u);
    EXPECT_TRUE(feed(b, f[1]));
    ASSERT_EQ(delivered().size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(delivered()[i].bytes, (Bytes{static_cast<std::uint8_t>(i)}));
    EXPECT_TRUE(b->parked.empty());
    EXPECT_EQ(b->parked_bytes, 0);
    EXPECT_EQ(b->receive_sequence, 4);
    EXPECT_FALSE(feed(b, f[2]));
    EXPECT_TRUE(said("Got a duplicate of #2 from [u-5 @127.0.0.1:" + std::to_string(port_a) + "]"));
    EXPECT_EQ(delivered().size(), 4u);
}

TEST_F(LinkPair, DamageIsDroppedAndAPayloadErrorAskedForAgain) {
    Bytes f = send(text("hello"))[0];
    Bytes bad_payload = f;
    bad_payload[12] ^= 0x10;
    EXPECT_FALSE(feed(b, bad_payload));
    EXPECT_EQ(receive(sa), (std::vector<Bytes>{cat({{174}, le32(0), le32(1)})}));
    Bytes bad_header = f;
    bad_header[2] ^= 0x01;
    EXPECT_FALSE(feed(b, bad_header));
    EXPECT_TRUE(receive(sa).empty()) << "a damaged header is answered by nothing";
    EXPECT_TRUE(delivered().empty());
    EXPECT_TRUE(feed(b, f));
    ASSERT_EQ(delivered().size(), 1u);
}

TEST_F(LinkPair, ALengthWordThatDoesNotFitItsDatagramIsDroppedBeforeAnyCheck) {
    // Sound header checks over lying length words: longer than the datagram, and 2^31 - 1.
    for (std::uint32_t length : {6u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        Bytes f = cat({{0xAB}, le32(0), le32(length)});
        const int hb = buffer_of(f);
        const int h = dp_crc16(hb, 0, 9);
        rt::buffer_delete(hb);
        f.push_back(static_cast<std::uint8_t>(h));
        f.push_back(static_cast<std::uint8_t>(h >> 8));
        f.resize(f.size() + 5, 0);  // 5 bytes after the header: less than length + 4
        const int live = rt::buffer_live_count();
        EXPECT_FALSE(feed(b, f)) << length;
        EXPECT_EQ(rt::buffer_live_count(), live) << "nothing allocated for a lie";
        EXPECT_TRUE(receive(sa).empty()) << "and nothing answered";
    }
    EXPECT_EQ(b->receive_sequence, 0);
    // Short datagrams of every code the layer knows are refused, and read nothing past their end.
    for (std::uint8_t code : {171, 172, 173, 174}) EXPECT_FALSE(feed(b, {code, 1, 2})) << int(code);
}

TEST_F(LinkPair, EarlyFramesAreParkedOnlyWithinTheWindowAndUpToTheCaps) {
    // Frames far ahead of the receive sequence are not kept.
    const int m = buffer_of(text("z"));
    a->send_sequence = 100000;
    dp_link_send(a, m, 1);
    EXPECT_FALSE(feed(b, receive(sb)[0]));
    EXPECT_TRUE(b->parked.empty());
    // Within the window, up to the count cap.
    a->send_sequence = 1;
    for (int i = 0; i < 600; ++i) dp_link_send(a, m, 1);
    int parked_now = 0;
    for (const Bytes& f : receive(sb, 600)) {
        feed(b, f);
        parked_now = static_cast<int>(b->parked.size());
    }
    EXPECT_EQ(parked_now, 512);
    rt::buffer_delete(m);
}

TEST_F(LinkPair, ALongMessageTravelsInContinuedFramesAndArrivesWhole) {
    Bytes big(5000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    const int m = buffer_of(big);
    EXPECT_TRUE(dp_link_send(a, m, 5000));
    rt::buffer_delete(m);
    const std::vector<Bytes> frames = receive(sb, 4);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0][8] & 0x80, 0x80) << "continuation bit";
    EXPECT_EQ(frames[3][8] & 0x80, 0);
    // Out of order, and all but the last: nothing yet.
    feed(b, frames[1]);
    feed(b, frames[0]);
    feed(b, frames[2]);
    EXPECT_TRUE(delivered().empty());
    feed(b, frames[3]);
    ASSERT_EQ(delivered().size(), 1u);
    EXPECT_EQ(delivered()[0].bytes, big);

    // A message beyond what a receiver gathers is refused whole, using no sequence number.
    const int huge = rt::buffer_create(dp_link_message_max + 1, rt::buffer_grow);
    const std::int64_t seq = a->send_sequence;
    EXPECT_FALSE(dp_link_send(a, huge, dp_link_message_max + 1));
    EXPECT_EQ(a->send_sequence, seq);
    rt::buffer_delete(huge);
}

TEST_F(LinkPair, AHandlerThatDestroysItsLinkStopsTheChainSafely) {
    const std::vector<Bytes> f = send_numbered(3);
    feed(b, f[2]);
    feed(b, f[1]);
    g_dp_link_handlers[g_dp_link_CTR_CURRENT] = [](const dp_link_ref& link, int buffer) {
        delivered().push_back({link.get(), bytes_of(buffer, rt::buffer_get_size(buffer))});
        if (delivered().size() == 2) dp_link_destroy(link);
    };
    EXPECT_TRUE(feed(b, f[0]));
    EXPECT_EQ(delivered().size(), 2u);
    EXPECT_TRUE(b->destroyed);
    EXPECT_TRUE(b->parked.empty());
    EXPECT_FALSE(feed(b, f[2])) << "a destroyed link takes nothing in";
}

TEST_F(LinkPair, HellosAnswerAndStartOneTripTimeExchange) {
    b->start_flag = true;
    EXPECT_TRUE(feed(b, {212}));
    const std::vector<Bytes> got = receive(sa);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], 171);
    EXPECT_EQ(got[0][11], 242) << "the first trip-time probe, in a frame";
    EXPECT_FALSE(b->start_flag);
    EXPECT_TRUE(feed(b, {212}));
    EXPECT_TRUE(receive(sa).empty()) << "once per link";
    EXPECT_TRUE(feed(b, {181}));
    EXPECT_FALSE(feed(b, {200}));
    EXPECT_TRUE(said("Got weird packet (id 200) from [u-5 @127.0.0.1:"));
}

}  // namespace
}  // namespace linktest
