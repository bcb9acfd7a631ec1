// Reliable ordered delivery over loopback: our link layer beside ENet, doing the same job in the
// same run. One sender, one receiver, one thread taking turns; the same messages (random sizes
// from one seed) go across, and a seeded share of the datagrams each side receives is thrown
// away before the layer sees it. The two take turns over several rounds, going first in turn,
// so a busy machine slows both alike. Reported per loss rate: the medians of the rounds'
// messages per second and UDP payload bytes on the wire per message for each, and our medians
// as a ratio of ENet's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "lockstep/globals.h"
#include "lockstep/init.h"
#include "measure.h"
#include "net/link_io.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/debug.h"
#include "runtime/network.h"

#ifdef FIREPIT_BENCH_ENET
#include <enet/enet.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using bench::median;

constexpr int kMessages = 20000;
constexpr int kShortest = 8;    // an input state is about this long
constexpr int kLongest = 200;   // a chat line or a game buffer
constexpr std::int64_t kInFlight = 256;  // frames our sender lets go unacknowledged
constexpr auto kGiveUp = std::chrono::seconds(60);

struct Result {
    double seconds = 0;
    double wire_bytes = 0;
    int delivered = 0;
};

std::vector<std::vector<std::uint8_t>> messages() {
    std::mt19937_64 rng(1212);
    std::vector<std::vector<std::uint8_t>> out(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        out[static_cast<std::size_t>(i)].resize(static_cast<std::size_t>(kShortest + rng() % (kLongest - kShortest + 1)));
        for (auto& b : out[static_cast<std::size_t>(i)]) b = static_cast<std::uint8_t>(rng());
    }
    return out;
}

int g_delivered = 0;

Result run_ours(const std::vector<std::vector<std::uint8_t>>& msgs, double loss) {
    // The link's timers (resends, gap requests) run on the real clock; a benchmark run before
    // this one may have left the virtual clock on, which would never let them fire.
    rt::clock_use_virtual(false);
    rt::clock_reset();
    rt::debug_set_trace_file("/dev/null");
    dp_init();
    g_dp_debug_state = g_dp_debug_rel = g_dp_debug_warnings = 0;
    int port_a = 0, port_b = 0, sa = -1, sb = -1;
    for (port_a = 46000; port_a < 47000 && sa < 0; ++port_a) sa = rt::network_create_socket_ext(1, port_a);
    for (port_b = port_a; port_b < 47000 && sb < 0; ++port_b) sb = rt::network_create_socket_ext(1, port_b);
    --port_a;
    --port_b;
    const dp_link_ref a = dp_link_create(sa, "127.0.0.1", port_b);
    const dp_link_ref b = dp_link_create(sb, "127.0.0.1", port_a);
    a->role = b->role = g_dp_link_CTR_CURRENT;
    g_dp_link_handlers[g_dp_link_CTR_CURRENT] = [](const dp_link_ref&, int) { ++g_delivered; };
    g_delivered = 0;
    std::mt19937_64 drop(5);
    std::uniform_real_distribution<double> unit(0, 1);
    Result r;
    const int out = rt::buffer_create(kLongest, rt::buffer_grow);
    std::size_t next = 0;
    const auto start = Clock::now();
    while (g_delivered < kMessages && Clock::now() - start < kGiveUp) {
        while (next < msgs.size() && dp_link_in_flight(*a) < kInFlight) {
            const auto& m = msgs[next++];
            rt::buffer_seek(out, rt::buffer_seek_start, 0);
            rt::buffer_write_bytes(out, m.data(), static_cast<int>(m.size()));
            dp_link_send(a, out);
        }
        rt::network_poll([&](const rt::NetworkEvent& e) {
            r.wire_bytes += e.size;
            if (loss > 0 && unit(drop) < loss) return;
            dp_link_handle(e.id == sa ? a : b, e.buffer, e.size);
        });
        dp_link_update(a);
        dp_link_update(b);
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.delivered = g_delivered;
    rt::buffer_delete(out);
    dp_link_destroy(a);
    dp_link_destroy(b);
    rt::network_destroy_all();
    return r;
}

#ifdef FIREPIT_BENCH_ENET
std::mt19937_64 g_enet_drop(5);
double g_enet_loss = 0;

// Throws away the share of incoming datagrams before ENet reads them.
int ENET_CALLBACK lose(ENetHost*, ENetEvent*) {
    std::uniform_real_distribution<double> unit(0, 1);
    return g_enet_loss > 0 && unit(g_enet_drop) < g_enet_loss ? 1 : 0;
}

Result run_enet(const std::vector<std::vector<std::uint8_t>>& msgs, double loss) {
    enet_initialize();
    g_enet_loss = loss;
    g_enet_drop.seed(5);
    ENetAddress addr{};
    enet_address_set_host(&addr, "127.0.0.1");
    ENetHost* server = nullptr;
    for (addr.port = 47000; addr.port < 48000 && !server; ++addr.port) {
        server = enet_host_create(&addr, 1, 1, 0, 0);
    }
    --addr.port;
    ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
    server->intercept = lose;
    client->intercept = lose;
    ENetPeer* peer = enet_host_connect(client, &addr, 1, 0);
    Result r;
    bool connected = false;
    std::size_t next = 0;
    int delivered = 0;
    const auto start = Clock::now();
    ENetEvent ev;
    while (delivered < kMessages && Clock::now() - start < kGiveUp) {
        while (enet_host_service(client, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
        // Queue as our sender does: never more than the same number of messages unanswered.
        while (connected && next < msgs.size() &&
               next - static_cast<std::size_t>(delivered) < static_cast<std::size_t>(kInFlight)) {
            const auto& m = msgs[next++];
            enet_peer_send(peer, 0, enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE));
        }
        enet_host_flush(client);
        while (enet_host_service(server, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                ++delivered;
                enet_packet_destroy(ev.packet);
            }
        }
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.delivered = delivered;
    r.wire_bytes = static_cast<double>(client->totalSentData) + static_cast<double>(server->totalSentData);
    enet_peer_reset(peer);
    enet_host_destroy(client);
    enet_host_destroy(server);
    enet_deinitialize();
    return r;
}
#endif

void BM_ReliableOrderedDelivery(benchmark::State& state) {
    const double loss = static_cast<double>(state.range(0)) / 100;
    const auto msgs = messages();
    std::vector<double> ours_rate, ours_bytes, their_rate, their_bytes;
    bool ours_lost = false, theirs_lost = false;
    int round = 0;
    const auto per_second = [](const Result& r) { return r.seconds > 0 ? r.delivered / r.seconds : 0; };
    const auto per_message = [](const Result& r) { return r.delivered ? r.wire_bytes / r.delivered : 0; };
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn + round) % 2 == 0) {
                const Result r = run_ours(msgs, loss);
                ours_lost = ours_lost || r.delivered != kMessages;
                ours_rate.push_back(per_second(r));
                ours_bytes.push_back(per_message(r));
            } else {
#ifdef FIREPIT_BENCH_ENET
                const Result r = run_enet(msgs, loss);
                theirs_lost = theirs_lost || r.delivered != kMessages;
                their_rate.push_back(per_second(r));
                their_bytes.push_back(per_message(r));
#endif
            }
        }
        ++round;
    }
    state.counters["ours_msgs_per_s"] = median(ours_rate);
    state.counters["ours_wire_bytes_per_msg"] = median(ours_bytes);
    state.counters["rounds"] = round;
    if (ours_lost) state.SkipWithError("our link did not deliver every message");
#ifdef FIREPIT_BENCH_ENET
    const double their_rate_m = median(their_rate), their_bytes_m = median(their_bytes);
    state.counters["enet_msgs_per_s"] = their_rate_m;
    state.counters["enet_wire_bytes_per_msg"] = their_bytes_m;
    state.counters["speed_ratio"] = their_rate_m > 0 ? median(ours_rate) / their_rate_m : 0;
    state.counters["bytes_ratio"] = their_bytes_m > 0 ? median(ours_bytes) / their_bytes_m : 0;
    if (theirs_lost) state.SkipWithError("ENet did not deliver every message");
#else
    (void)theirs_lost;
#endif
}
// Five rounds of each; at 5% loss a round takes a few seconds.
BENCHMARK(BM_ReliableOrderedDelivery)->Arg(0)->Arg(5)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
