// Sockets over loopback: handles, the events the poll makes of datagrams and streams, and the
// addresses they carry.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/buffer.h"
#include "runtime/debug.h"
#include "runtime/network.h"

namespace {

struct Seen {
    rt::NetworkEvent e;
    std::vector<std::uint8_t> bytes;
};

// Polls until at least n events arrived or a second passed.
std::vector<Seen> poll_for(size_t n) {
    std::vector<Seen> seen;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (seen.size() < n && std::chrono::steady_clock::now() < until) {
        rt::network_poll([&seen](const rt::NetworkEvent& e) {
            Seen s{e, {}};
            if (e.buffer >= 0) {
                const std::uint8_t* d = rt::buffer_data(e.buffer);
                s.bytes.assign(d, d + e.size);
            }
            seen.push_back(s);
        });
        if (seen.size() < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return seen;
}

int buffer_of(const std::string& text) {
    const int b = rt::buffer_create(1, rt::buffer_grow);
    for (char c : text) rt::buffer_write(b, rt::buffer_u8, static_cast<unsigned char>(c));
    return b;
}

class Network : public ::testing::Test {
  protected:
    void TearDown() override {
        rt::network_destroy_all();
        rt::debug_set_sink(nullptr);
    }
};

TEST_F(Network, DatagramsArriveAsDataEventsWithTheSendersDottedQuadAndPort) {
    const int a = rt::network_create_socket_ext(rt::network_socket_udp, 0);
    ASSERT_EQ(a, 0);
    // A port of our choosing: find a free one by binding b to it through the ext call.
    int port = 41234;
    int b = -1;
    for (; port < 41334 && b < 0; ++port) b = rt::network_create_socket_ext(rt::network_socket_udp, port);
    --port;
    ASSERT_EQ(b, 1);
    EXPECT_LT(rt::network_create_socket_ext(rt::network_socket_udp, port), 0) << "port taken";
    EXPECT_EQ(rt::network_socket_count(), 2);

    const int msg = buffer_of("hello");
    rt::buffer_seek(msg, rt::buffer_seek_start, 2);  // sends count from the start anyway
    EXPECT_EQ(rt::network_send_udp_raw(a, "127.0.0.1", port, msg, 5), 5);
    EXPECT_EQ(rt::network_send_udp_raw(a, "127.0.0.1", port, msg, 3), 3);
    EXPECT_EQ(rt::network_send_udp_raw(a, "localhost", port, msg, 5), -1) << "dotted quads only";
    EXPECT_EQ(rt::network_send_udp_raw(a, "127.0.0.1", port, msg, 6), -1) << "past the buffer";
    EXPECT_EQ(rt::network_send_udp_raw(7, "127.0.0.1", port, msg, 5), -1) << "no such socket";
    EXPECT_EQ(rt::network_send_udp_raw(a, "127.0.0.1", port, 999, 5), -1) << "no such buffer";

    const std::vector<Seen> seen = poll_for(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].e.type, rt::network_type_data);
    EXPECT_EQ(seen[0].e.id, b);
    EXPECT_EQ(seen[0].e.ip, "127.0.0.1");
    EXPECT_GT(seen[0].e.port, 0);
    EXPECT_EQ(seen[0].bytes, (std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(seen[1].bytes, (std::vector<std::uint8_t>{'h', 'e', 'l'}));
    EXPECT_EQ(seen[1].e.port, seen[0].e.port);

    // An answer to the port the event named reaches the first socket.
    EXPECT_EQ(rt::network_send_udp_raw(b, seen[0].e.ip, seen[0].e.port, msg, 2), 2);
    const std::vector<Seen> back = poll_for(1);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].e.id, a);
    EXPECT_EQ(back[0].e.port, port);
    rt::buffer_delete(msg);
}

TEST_F(Network, HandlesAreTheLowestFreeAndStopAtSixtyFour) {
    std::vector<std::string> lines;
    rt::debug_set_sink([&lines](std::string_view l) { lines.emplace_back(l); });
    for (int i = 0; i < rt::network_max_sockets; ++i) {
        ASSERT_EQ(rt::network_create_socket(rt::network_socket_udp), i);
    }
    EXPECT_LT(rt::network_create_socket(rt::network_socket_udp), 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Cannot allocate any more sockets");
    rt::network_destroy(5);
    rt::network_destroy(5);  // a second close of a free handle does nothing
    rt::network_destroy(-1);
    rt::network_destroy(64);
    EXPECT_EQ(rt::network_create_socket(rt::network_socket_udp), 5);
    rt::network_destroy_all();
    EXPECT_EQ(rt::network_socket_count(), 0);
}

TEST_F(Network, EventsOfASocketDestroyedDuringThePollAreDropped) {
    const int a = rt::network_create_socket(rt::network_socket_udp);
    int port = 41400;
    int b = -1;
    for (; port < 41500 && b < 0; ++port) b = rt::network_create_socket_ext(rt::network_socket_udp, port);
    --port;
    ASSERT_GE(b, 0);
    const int msg = buffer_of("x");
    for (int i = 0; i < 3; ++i) rt::network_send_udp_raw(a, "127.0.0.1", port, msg, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int events = 0;
    rt::network_poll([&](const rt::NetworkEvent& e) {
        ++events;
        rt::network_destroy(e.id);
        // A new socket may take the handle at once; it is not the one the datagrams came to.
        EXPECT_EQ(rt::network_create_socket(rt::network_socket_udp), b);
    });
    EXPECT_EQ(events, 1);
    rt::buffer_delete(msg);
}

TEST_F(Network, ResolveGivesDottedQuadsOrNothing) {
    EXPECT_EQ(rt::network_resolve("localhost"), "127.0.0.1");
    EXPECT_EQ(rt::network_resolve("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(rt::network_resolve(""), "");
    EXPECT_EQ(rt::network_resolve("no-such-host.invalid"), "");
}

TEST_F(Network, StreamsConnectCarryBytesInOrderAndReportTheEnd) {
    int port = 41600;
    int server = -1;
    for (; port < 41700 && server < 0; ++port) {
        server = rt::network_create_server_raw(rt::network_socket_tcp, port, 1);
    }
    --port;
    ASSERT_GE(server, 0);
    rt::network_set_config(rt::network_config_use_non_blocking_socket, 1);
    const int client = rt::network_create_socket(rt::network_socket_tcp);
    ASSERT_GE(client, 0);
    EXPECT_EQ(rt::network_connect_raw(client, "127.0.0.1", port), 0);
    const int msg = buffer_of("abcdef");
    // Bytes sent while connecting wait for the connection.
    EXPECT_EQ(rt::network_send_raw(client, msg, 6), 6);

    std::vector<Seen> seen = poll_for(3);
    int accepted = -1;
    bool connected = false;
    std::string got;
    for (const Seen& s : seen) {
        if (s.e.type == rt::network_type_connect) {
            EXPECT_EQ(s.e.id, server);
            EXPECT_EQ(s.e.ip, "127.0.0.1");
            accepted = s.e.socket;
        } else if (s.e.type == rt::network_type_non_blocking_connect) {
            EXPECT_EQ(s.e.socket, client);
            connected = s.e.succeeded;
        } else if (s.e.type == rt::network_type_data) {
            got.append(s.bytes.begin(), s.bytes.end());
        }
    }
    EXPECT_TRUE(connected);
    ASSERT_GE(accepted, 0);
    while (got.size() < 6) {
        const std::vector<Seen> more = poll_for(1);
        if (more.empty()) break;
        for (const Seen& s : more) got.append(s.bytes.begin(), s.bytes.end());
    }
    EXPECT_EQ(got, "abcdef");

    // A second client is over the server's limit of one and is closed at once.
    const int extra = rt::network_create_socket(rt::network_socket_tcp);
    rt::network_connect_raw(extra, "127.0.0.1", port);

    rt::network_destroy(client);
    bool ended = false;
    for (int i = 0; i < 20 && !ended; ++i) {
        for (const Seen& s : poll_for(1)) {
            if (s.e.type == rt::network_type_disconnect && s.e.socket == accepted) ended = true;
            EXPECT_NE(s.e.type, rt::network_type_connect) << "over the limit";
        }
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(rt::network_send_raw(accepted, msg, 6), -1) << "the other end is gone";
    rt::network_set_config(rt::network_config_use_non_blocking_socket, 0);
    rt::buffer_delete(msg);
}

TEST_F(Network, AStreamConnectToNobodyFails) {
    rt::network_set_config(rt::network_config_use_non_blocking_socket, 1);
    const int client = rt::network_create_socket(rt::network_socket_tcp);
    // Port 1 on loopback: nobody listens there in a test machine.
    const int r = rt::network_connect_raw(client, "127.0.0.1", 1);
    if (r == 0) {
        const std::vector<Seen> seen = poll_for(1);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].e.type, rt::network_type_non_blocking_connect);
        EXPECT_FALSE(seen[0].e.succeeded);
    }
    EXPECT_EQ(rt::network_connect_raw(client, "not an address", 80), -1);
    rt::network_set_config(rt::network_config_use_non_blocking_socket, 0);
}

}  // namespace

namespace {

// A flood waits in the socket: one poll reads for a bounded time (a sink that takes a
// millisecond a datagram gets a few dozen, never the thousands waiting), says it left some,
// and the polls after it read the rest in order.
TEST_F(Network, APollReadsForABoundedTimeAndLeavesTheRestWaiting) {
    const int to = rt::network_create_socket_ext(rt::network_socket_udp, 0);
    const int from = rt::network_create_socket(rt::network_socket_udp);
    const int port = rt::network_local_port(to);
    const int msg = rt::buffer_create(4, rt::buffer_grow);
    constexpr int kSent = 1000;
    for (int i = 0; i < kSent; ++i) {
        rt::buffer_seek(msg, rt::buffer_seek_start, 0);
        rt::buffer_write(msg, rt::buffer_u32, i);
        ASSERT_EQ(rt::network_send_udp_raw(from, "127.0.0.1", port, msg, 4), 4);
    }
    rt::buffer_delete(msg);
    std::vector<double> got;
    const auto slow = [&](const rt::NetworkEvent& e) {
        got.push_back(rt::buffer_peek(e.buffer, 0, rt::buffer_u32));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    rt::network_poll(slow);
    EXPECT_GT(got.size(), 0u);
    EXPECT_LE(got.size(), 100u);
    EXPECT_TRUE(rt::network_backlog());
    const auto fast = [&](const rt::NetworkEvent& e) {
        got.push_back(rt::buffer_peek(e.buffer, 0, rt::buffer_u32));
    };
    for (int i = 0; i < 1000 && got.size() < kSent; ++i) rt::network_poll(fast);
    ASSERT_EQ(got.size(), static_cast<size_t>(kSent));
    for (int i = 0; i < kSent; ++i) ASSERT_EQ(got[static_cast<size_t>(i)], i);
    rt::network_poll(fast);
    EXPECT_FALSE(rt::network_backlog()) << "nothing left";
}

// A flood past the socket's queue: the system drops what does not fit, and the polls count
// every datagram it dropped once they read one that came after them.
TEST_F(Network, DatagramsTheSystemDropsOnAFullSocketAreCounted) {
    const int to = rt::network_create_socket_ext(rt::network_socket_udp, 0);
    const int from = rt::network_create_socket(rt::network_socket_udp);
    const int port = rt::network_local_port(to);
    const int msg = rt::buffer_create(4, rt::buffer_fixed);
    rt::buffer_write(msg, rt::buffer_u32, 7);
    const long long before = rt::network_datagrams_dropped();
    long long sent = 0;
    long long got = 0;
    const auto read_all = [&] {
        do {
            rt::network_poll([&](const rt::NetworkEvent&) { ++got; });
        } while (rt::network_backlog());
    };
    for (int i = 0; i < 30000; ++i) sent += rt::network_send_udp_raw(from, "127.0.0.1", port, msg, 4) == 4;
    read_all();
    EXPECT_LT(got, sent) << "the queue overflowed";
    sent += rt::network_send_udp_raw(from, "127.0.0.1", port, msg, 4) == 4;  // one after the flood
    read_all();
    EXPECT_GT(rt::network_datagrams_dropped(), before);
    EXPECT_EQ(got + rt::network_datagrams_dropped() - before, sent) << "each read or counted";
    rt::buffer_delete(msg);
}

}  // namespace
