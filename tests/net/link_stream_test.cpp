// Links over TCP streams: a stream read may hold several of the layer's messages or a part of
// one, and every message still arrives once, whole and in order.
#include "net/link_fixture.h"

#include "net/adapter.h"

namespace linktest {
namespace {

class LinkStream : public LinkPair {
  protected:
    void SetUp() override {
        LinkPair::SetUp();
        g_dp_use_tcp = true;
    }
    void TearDown() override {
        g_dp_use_tcp = false;
        LinkPair::TearDown();
    }
};

TEST_F(LinkStream, MessagesCoalescedOrCutByTheStreamArriveWholeAndInOrder) {
    int port = 0;
    std::optional<int> server;
    for (port = 43500; port < 44000 && !server; ++port) server = dp_net_platformadapter_host(*g_dp_adapter, port);
    --port;
    ASSERT_TRUE(server);
    const std::optional<int> client = dp_net_platformadapter_join(*g_dp_adapter, "127.0.0.1", port);
    ASSERT_TRUE(client);
    int accepted = -1;
    bool connected = false;
    for (int i = 0; i < 200 && (accepted < 0 || !connected); ++i) {
        rt::network_poll([&](const rt::NetworkEvent& e) {
            if (e.type == rt::network_type_connect) accepted = e.socket;
            if (e.type == rt::network_type_non_blocking_connect) connected = e.succeeded;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(accepted, 0);
    ASSERT_TRUE(connected);
    const dp_link_ref out = dp_link_create(*client, "127.0.0.1", port);
    const dp_link_ref in = dp_link_create(accepted, "127.0.0.1", 0);
    in->role = g_dp_link_CTR_CURRENT;

    // Two hundred messages in one go, some longer than a frame: the reads coalesce them.
    const int m = rt::buffer_create(1, rt::buffer_grow);
    for (int i = 0; i < 200; ++i) {
        rt::buffer_seek(m, rt::buffer_seek_start, 0);
        for (int k = 0; k < 1 + (i * 37) % 3000; ++k) rt::buffer_write(m, rt::buffer_u8, i + k);
        ASSERT_TRUE(dp_link_send(out, m));
    }
    int reads = 0;
    for (int i = 0; i < 500 && delivered().size() < 200; ++i) {
        rt::network_poll([&](const rt::NetworkEvent& e) {
            if (e.type == rt::network_type_data && e.id == accepted) {
                ++reads;
                EXPECT_TRUE(dp_link_handle_stream(in, e.buffer, e.size));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(delivered().size(), 200u);
    EXPECT_LT(reads, 200) << "the stream did coalesce messages";
    for (int i = 0; i < 200; ++i) {
        const Bytes& got = delivered()[static_cast<size_t>(i)].bytes;
        ASSERT_EQ(got.size(), static_cast<size_t>(1 + (i * 37) % 3000));
        EXPECT_EQ(got.back(), static_cast<std::uint8_t>(i + got.size() - 1));
    }
    rt::buffer_delete(m);
    dp_link_destroy(out);
    dp_link_destroy(in);
}

TEST_F(LinkStream, AMessageFedOneByteAtATimeArrivesOnceWhole) {
    // Three frames and a hello, as their bytes would come down a stream (made over datagrams).
    g_dp_use_tcp = false;
    Bytes stream;
    for (int i = 0; i < 3; ++i) {
        for (const Bytes& f : send({static_cast<std::uint8_t>(10 + i), 1, 2, 3})) {
            stream.insert(stream.end(), f.begin(), f.end());
        }
    }
    stream.push_back(211);
    g_dp_use_tcp = true;
    b->socket.reset();  // the hello's answer goes nowhere
    for (std::uint8_t byte : stream) {
        const int buf = buffer_of({byte});
        rt::buffer_seek(buf, rt::buffer_seek_start, 0);
        EXPECT_TRUE(dp_link_handle_stream(b, buf, 1));
        rt::buffer_delete(buf);
    }
    ASSERT_EQ(delivered().size(), 3u);
    EXPECT_EQ(delivered()[2].bytes, (Bytes{12, 1, 2, 3}));
    EXPECT_TRUE(b->stream_rest.empty());
    // A byte that starts no message of the layer loses the stream's footing: refused.
    const int bad = buffer_of({200, 171});
    rt::buffer_seek(bad, rt::buffer_seek_start, 0);
    EXPECT_FALSE(dp_link_handle_stream(b, bad, 2));
    EXPECT_TRUE(b->stream_rest.empty());
    rt::buffer_delete(bad);
}

}  // namespace
}  // namespace linktest
