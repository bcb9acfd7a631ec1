// A hub client under test, and the test playing its hub and the hosts it lists: the client
// joins a socket of the test's; the test reads the client's frames, sends it numbered frames
// of its own, and pumps the client's sockets through the network entry as the game would. The
// library's clock stands still unless a test moves it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "lockstep/globals.h"
#include "lockstep/setup.h"
#include "net/frame.h"
#include "net/hub.h"
#include "net/link_io.h"
#include "net/match.h"
#include "net/messages.h"
#include "net/net.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/debug.h"
#include "runtime/network.h"

namespace hubtest {

using Bytes = std::vector<std::uint8_t>;

// Little-endian message bytes, written field by field.
struct Msg {
    Bytes b;
    Msg& u8(int v) {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Msg& u32(std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        return *this;
    }
    Msg& s32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Msg& str(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return *this;
    }
};

// A message read back field by field.
struct Reader {
    const Bytes& b;
    std::size_t at = 0;
    int u8() { return at < b.size() ? b[at++] : -1; }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(at < b.size() ? b[at++] : 0) << (8 * k);
        return v;
    }
    std::int32_t s32() { return static_cast<std::int32_t>(u32()); }
    std::string str() {
        std::string s;
        while (at < b.size() && b[at] != 0) s += static_cast<char>(b[at++]);
        ++at;
        return s;
    }
};

inline int open_udp(int& port) {
    for (port = 43000; port < 44000; ++port) {
        const int s = rt::network_create_socket_ext(rt::network_socket_udp, port);
        if (s >= 0) return s;
    }
    return -1;
}

// One endpoint the test plays (the hub, a listed host): what reached its socket, and its own
// sequence of frames towards the client.
struct Endpoint {
    int socket = -1;
    int port = 0;
    std::int64_t next_sequence = 0;
    std::vector<Bytes> datagrams;  // everything that arrived, in order
    int from_port = 0;             // the client's port, from its last datagram

    // The payloads of the data frames that arrived, in arrival order.
    std::vector<Bytes> messages() const {
        std::vector<Bytes> out;
        for (const Bytes& d : datagrams) {
            if (d.size() < 15 || d[0] != msg_data) continue;
            const std::uint32_t n = (d[5] | d[6] << 8 | d[7] << 16 | std::uint32_t(d[8]) << 24) &
                                    ~msg_data_continues;
            out.emplace_back(d.begin() + 11, d.begin() + 11 + n);
        }
        return out;
    }
    // The messages whose code is this.
    std::vector<Bytes> messages(int code) const {
        std::vector<Bytes> out;
        for (const Bytes& m : messages()) {
            if (!m.empty() && m[0] == code) out.push_back(m);
        }
        return out;
    }
    int count_raw(int code) const {
        int n = 0;
        for (const Bytes& d : datagrams) n += d.size() == 1 && d[0] == code;
        return n;
    }
};

class HubClient : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::clock_use_virtual(true);
        dp_net_install();
        dp_setup();
        g_dp_debug_state = 1;
        g_dp_debug_warnings = 1;
        g_dp_debug_rel = 0;
        rt::debug_set_sink([this](std::string_view l) { lines.emplace_back(l); });
        hub.socket = open_udp(hub.port);
        host.socket = open_udp(host.port);
        ASSERT_GE(hub.socket, 0);
        ASSERT_GE(host.socket, 0);
        g_dp_hub_url = "127.0.0.1";
        g_dp_hub_port = hub.port;
    }
    void TearDown() override {
        dp_reset();
        rt::network_destroy_all();
        rt::debug_set_sink(nullptr);
        rt::clock_use_virtual(false);
    }

    // Runs the client's sockets and the test's endpoints until a little after the last datagram,
    // and at least until one pass finds nothing waiting: a loopback datagram is in its socket
    // once its send returns, so a pass after the deadline that finds none leaves none behind,
    // however long the test was kept from running in between.
    void pump() {
        auto quiet = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
        for (;;) {
            bool any = false;
            rt::network_poll([&](const rt::NetworkEvent& e) {
                if (e.type != rt::network_type_data) return;
                any = true;
                const std::uint8_t* d = rt::buffer_data(e.buffer);
                Bytes bytes(d, d + e.size);
                if (e.id == hub.socket || e.id == host.socket) {
                    Endpoint& to = e.id == hub.socket ? hub : host;
                    to.datagrams.push_back(bytes);
                    to.from_port = e.port;
                    return;
                }
                dp_net_handle(1, e.ip, e.port, e.id, e.buffer, e.size);
            });
            if (any) {
                quiet = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
            } else if (std::chrono::steady_clock::now() >= quiet) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    // A data frame with the endpoint's next sequence number, to the client.
    void send(Endpoint& from, const Msg& m, std::int64_t sequence = -1) {
        const int payload = rt::buffer_create(static_cast<int>(m.b.size()), rt::buffer_grow);
        rt::buffer_write_bytes(payload, m.b.data(), static_cast<int>(m.b.size()));
        const std::int64_t q = sequence >= 0 ? sequence : from.next_sequence++;
        const int frame = dp_frame_make(q, payload, 0, static_cast<int>(m.b.size()), false);
        rt::network_send_udp_raw(from.socket, "127.0.0.1", from.from_port, frame,
                                 rt::buffer_get_size(frame));
        rt::buffer_delete(frame);
        rt::buffer_delete(payload);
    }

    // Joins the hub and lets it welcome us with that uid; the hub starts afresh.
    void welcome(std::int32_t uid = 77) {
        hub.datagrams.clear();
        hub.next_sequence = 0;
        ASSERT_TRUE(dp_join_hub());
        pump();
        ASSERT_EQ(hub.messages(msg_auth).size(), 1u);
        send(hub, Msg().u8(msg_hub_welcome).s32(uid));
        pump();
        ASSERT_TRUE(g_dp_hub_is_active);
    }

    // Lists the test's host as one game.
    void list_host(std::int32_t uid = 5, const std::string& title = "Den") {
        send(hub, Msg().u8(msg_hub_clear));
        send(hub, Msg().u8(msg_hub_entry).s32(uid).str(title).str("127.0.0.1").s32(host.port));
        pump();
    }

    bool said(const std::string& text) const {
        for (const std::string& l : lines) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }

    Endpoint hub, host;
    std::vector<std::string> lines;
};

}  // namespace hubtest
