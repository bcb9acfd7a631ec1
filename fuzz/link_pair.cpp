// Two links against each other through a damaging channel: whatever the channel does to their
// datagrams (drops, repeats, holds back, delays, flips one bit of any of them), each end takes
// the other's messages exactly once and in order, and once the channel turns clean every
// message arrives, neither link ends and every frame kept for resending is let go.
//
// The input: eight bytes seed the channel's draws; four bytes set its rates of loss,
// repetition, holding back and damage; every byte after them is one step of the run: below
// 128 one end (the low bit) sends a message of 1 to 3,151 bytes (so some take several
// frames), below 240 the network runs for a step of 1 to 80 ms, else the clock jumps up to 15
// seconds (a machine held up) before a step.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include "lockstep/globals.h"
#include "lockstep/init.h"
#include "net/link_io.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/debug.h"
#include "runtime/network.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct End {
    int socket = -1;
    int port = 0;
    dp_link_ref link;
    std::vector<Bytes> sent;  // every message it sent, in order
    std::size_t taken = 0;    // how many of the other end's it delivered
};
End g_end[2];

// A datagram on its way to end `to`, due at step `due`.
struct Flight {
    int to;
    long due;
    Bytes bytes;
};

struct Channel {
    std::mt19937_64 rng;
    double drop = 0, dup = 0, hold = 0, damage = 0;
    std::deque<Flight> flights;
    std::vector<Flight> held[2];  // held back until the next datagram to the same end
    long step = 0;

    bool chance(double p) {
        return p > 0 && std::uniform_real_distribution<double>(0, 1)(rng) < p;
    }
};

void check(bool ok) {
    if (!ok) __builtin_trap();
}

int end_of(const dp_link_ref& link) {
    return link == g_end[0].link ? 0 : 1;
}

// Each delivered message must be the next one the other end sent.
void deliver(const dp_link_ref& link, int buffer) {
    End& e = g_end[end_of(link)];
    const End& from = g_end[1 - end_of(link)];
    check(e.taken < from.sent.size());
    const Bytes& want = from.sent[e.taken++];
    const int n = rt::buffer_get_size(buffer);
    check(n == static_cast<int>(want.size()));
    const std::uint8_t* got = rt::buffer_data(buffer);
    for (int i = 0; i < n; ++i) check(got[i] == want[static_cast<std::size_t>(i)]);
}

bool start() {
    rt::debug_set_trace_file("/dev/null");
    rt::clock_use_virtual(true);
    dp_init();
    g_dp_debug_rel = g_dp_debug_state = g_dp_debug_warnings = 1;  // every trace path runs
    int port = 46000;
    for (End& e : g_end) {
        for (; port < 47000 && e.socket < 0; ++port) {
            e.socket = rt::network_create_socket_ext(rt::network_socket_udp, port);
        }
        e.port = port - 1;
    }
    check(g_end[0].socket >= 0 && g_end[1].socket >= 0);
    g_dp_link_handlers[g_dp_link_CTR_CURRENT] = deliver;
    return true;
}

void renew() {
    for (End& e : g_end) {
        if (e.link && !e.link->destroyed) dp_link_destroy(e.link);
        e.sent.clear();
        e.taken = 0;
    }
    rt::network_poll([](const rt::NetworkEvent&) {});
    for (int i = 0; i < 2; ++i) {
        g_end[i].link = dp_link_create(g_end[i].socket, "127.0.0.1", g_end[1 - i].port);
        g_end[i].link->role = g_dp_link_CTR_CURRENT;
    }
}

void send(int i, int length) {
    End& e = g_end[i];
    Bytes m(static_cast<std::size_t>(length));
    for (int k = 0; k < length; ++k) {
        m[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(e.sent.size() * 7 + k);
    }
    const int b = rt::buffer_create(std::max(length, 1), rt::buffer_grow);
    if (length > 0) rt::buffer_write_bytes(b, m.data(), length);
    dp_link_send(e.link, b, length);
    rt::buffer_delete(b);
    e.sent.push_back(std::move(m));
}

// What the ends sent takes its chances on the way; what is due arrives; both upkeeps run;
// the clock moves on by ms.
void step(Channel& c, double ms) {
    rt::network_poll([&](const rt::NetworkEvent& ev) {
        if (ev.type != rt::network_type_data) return;
        Flight f{ev.id == g_end[0].socket ? 0 : 1, c.step + 1,
                 Bytes(rt::buffer_data(ev.buffer), rt::buffer_data(ev.buffer) + ev.size)};
        if (c.chance(c.drop)) return;
        if (!f.bytes.empty() && c.chance(c.damage)) {
            const std::size_t bit = c.rng() % (f.bytes.size() * 8);
            f.bytes[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        }
        f.due += static_cast<long>(c.rng() % 3);
        if (c.held[f.to].empty() && c.chance(c.hold)) {
            c.held[f.to].push_back(f);
            return;
        }
        if (c.chance(c.dup)) c.flights.push_back(f);
        c.flights.push_back(f);
        for (Flight& h : c.held[f.to]) c.flights.push_back(h);
        c.held[f.to].clear();
    });
    std::deque<Flight> later;
    while (!c.flights.empty()) {
        Flight f = std::move(c.flights.front());
        c.flights.pop_front();
        if (f.due > c.step) {
            later.push_back(std::move(f));
            continue;
        }
        const dp_link_ref& link = g_end[f.to].link;
        if (link->destroyed) continue;
        const int b = rt::buffer_create(static_cast<int>(f.bytes.size()), rt::buffer_grow);
        rt::buffer_write_bytes(b, f.bytes.data(), static_cast<int>(f.bytes.size()));
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        dp_link_handle(link, b, static_cast<int>(f.bytes.size()));
        rt::buffer_delete(b);
    }
    c.flights = std::move(later);
    for (End& e : g_end) dp_link_update(e.link);
    rt::clock_step(1000.0 / ms);
    ++c.step;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = start();
    (void)started;
    if (size < 12) return 0;
    std::uint64_t seed = 0;
    for (int i = 0; i < 8; ++i) seed = seed << 8 | data[i];
    Channel c;
    c.rng.seed(seed);
    c.drop = data[8] / 255.0 * 0.3;
    c.dup = data[9] / 255.0 * 0.3;
    c.hold = data[10] / 255.0 * 0.3;
    c.damage = data[11] / 255.0 * 0.2;
    renew();
    for (std::size_t i = 12; i < size; ++i) {
        const int op = data[i];
        if (op < 128) {
            send(op & 1, 1 + (op >> 1) * 50);
        } else if (op < 240) {
            step(c, 1 + (op - 128) % 80);
        } else {
            rt::clock_step(1000.0 / ((op - 239) * 1000));
            step(c, 20);
        }
    }
    // A clean network from here on: everything arrives, and every kept frame is let go once
    // its acknowledgement is beyond doubt.
    c.drop = c.dup = c.hold = c.damage = 0;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 100; ++i) step(c, 20);
        rt::clock_step(1000.0 / dp_link_ack_hold_ms);
    }
    for (int i = 0; i < 100; ++i) step(c, 20);
    for (int i = 0; i < 2; ++i) {
        const End& e = g_end[i];
        check(!e.link->destroyed);
        check(e.taken == g_end[1 - i].sent.size());
        check(e.link->sent.empty() && e.link->retry.empty());
    }
    return 0;
}
