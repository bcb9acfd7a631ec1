// Two ends of a link over loopback: socket a and socket b, a link at each end to the other,
// and what each end receives, byte for byte. Tests hand datagrams to the links themselves, so
// they can drop, repeat, reorder or damage any of them on the way.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "lockstep/globals.h"
#include "lockstep/init.h"
#include "net/link_io.h"
#include "net/lists.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/debug.h"
#include "runtime/network.h"

namespace linktest {

using Bytes = std::vector<std::uint8_t>;

// A 32-bit word as it stands on the wire, and datagrams made of parts.
inline Bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline int open_udp(int& port) {
    for (port = 42000; port < 43000; ++port) {
        const int s = rt::network_create_socket_ext(rt::network_socket_udp, port);
        if (s >= 0) return s;
    }
    return -1;
}

inline int buffer_of(const Bytes& bytes) {
    const int b = rt::buffer_create(static_cast<int>(bytes.size()), rt::buffer_grow);
    if (!bytes.empty()) rt::buffer_write_bytes(b, bytes.data(), static_cast<int>(bytes.size()));
    return b;
}

inline Bytes bytes_of(int buffer, int size) {
    const std::uint8_t* d = rt::buffer_data(buffer);
    return Bytes(d, d + size);
}

// An end of two of our machines that have shown each other they receive (the token and its
// echo are done): its acknowledgements count, and nothing bounds what goes again on it.
inline void proven(const dp_link_ref& link) {
    link->proof_sent = true;
    link->proven = true;
}

class LinkPair : public ::testing::Test {
  protected:
    void SetUp() override {
        // The library's clock stands still, so the timing rules' edges are exact.
        rt::clock_use_virtual(true);
        dp_init();
        g_dp_debug_state = 0;
        g_dp_debug_rel = 1;
        rt::debug_set_sink([this](std::string_view l) { lines.emplace_back(l); });
        sa = open_udp(port_a);
        sb = open_udp(port_b);
        ASSERT_GE(sa, 0);
        ASSERT_GE(sb, 0);
        a = dp_link_create(sa, "127.0.0.1", port_b);
        b = dp_link_create(sb, "127.0.0.1", port_a);
        a->role = b->role = g_dp_link_CTR_CURRENT;
        proven(a);
        proven(b);
        handlers_before = g_dp_link_handlers[g_dp_link_CTR_CURRENT];
        delivered().clear();
        g_dp_link_handlers[g_dp_link_CTR_CURRENT] = [](const dp_link_ref& link, int buffer) {
            delivered().push_back({link.get(), bytes_of(buffer, rt::buffer_get_size(buffer))});
        };
    }
    void TearDown() override {
        g_dp_link_handlers[g_dp_link_CTR_CURRENT] = handlers_before;
        if (!a->destroyed) dp_link_destroy(a);
        if (!b->destroyed) dp_link_destroy(b);
        rt::network_destroy_all();
        rt::debug_set_sink(nullptr);
        rt::clock_use_virtual(false);
    }

    struct Delivery {
        dp_link* link;
        Bytes bytes;
    };
    static std::vector<Delivery>& delivered() {
        static std::vector<Delivery> d;
        return d;
    }

    // Datagrams that reached socket s, waiting up to 200 ms for at least n of them, then a
    // little longer for stragglers.
    std::vector<Bytes> receive(int s, size_t n = 1) {
        std::vector<Bytes> got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        auto settle = std::chrono::steady_clock::time_point::max();
        while (std::chrono::steady_clock::now() < std::min(until, settle)) {
            rt::network_poll([&](const rt::NetworkEvent& e) {
                (e.id == s ? got : others).push_back(bytes_of(e.buffer, e.size));
            });
            if (got.size() >= n && settle == std::chrono::steady_clock::time_point::max()) {
                settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return got;
    }

    // Hands one datagram to a link as the networking event would.
    bool feed(const dp_link_ref& link, const Bytes& d) {
        const int buf = buffer_of(d);
        rt::buffer_seek(buf, rt::buffer_seek_start, 0);
        const bool r = dp_link_handle(link, buf, static_cast<int>(d.size()));
        rt::buffer_delete(buf);
        return r;
    }

    // Sends a message of these bytes on a; the datagrams b's socket received.
    std::vector<Bytes> send(const Bytes& message) {
        const int buf = buffer_of(message);
        dp_link_send(a, buf, static_cast<int>(message.size()));
        rt::buffer_delete(buf);
        return receive(sb);
    }

    // Sends n one-byte messages, 0 to n - 1, on a; the one datagram of each.
    std::vector<Bytes> send_numbered(int n) {
        std::vector<Bytes> f;
        for (int i = 0; i < n; ++i) f.push_back(send({static_cast<std::uint8_t>(i)})[0]);
        return f;
    }

    bool said(const std::string& text) const {
        for (const std::string& l : lines) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }

    int sa = -1, sb = -1, port_a = 0, port_b = 0;
    dp_link_ref a, b;
    std::vector<std::string> lines;
    std::vector<Bytes> others;
    dp_link_handler handlers_before = nullptr;
};

}  // namespace linktest
