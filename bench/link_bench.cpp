// Reliable ordered delivery over loopback: our link layer beside ENet, doing the same job in the
// same run, and beside the floor under both: one datagram per message, sent and received with
// batched system calls, doing nothing else. One sender, one receiver, one thread taking turns;
// messages of one size (random bytes from one seed) go across, and a seeded share of the
// datagrams each side receives is thrown away before the layer sees it. Our two links run as a
// match's do: they are the current links, and each turn of the loop is a network step, in which
// the trip-time answers owed go (one a link a step) before each link's upkeep. So the link keeps
// measuring its round trip through a run, as the times of its gap requests and resends need;
// the figures say how many round trips the sender's link measured, and the last.
//
// Both layers are held to the same window: the sender lets at most kInFlight messages go
// unacknowledged, as the sender itself sees it (our kept frames; ENet's sent and queued reliable
// commands). Each run lasts at least kMinSeconds and kMinMessages, so a fast side is not timed
// over a few milliseconds. Every iteration runs the three in turn, going first in turn, so a
// busy machine slows all alike; the figures are reported as min, median and max over the
// iterations, with the wait of every message (from its send to its delivery) as a distribution.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lockstep/globals.h"
#include "lockstep/init.h"
#include "lockstep/queries.h"
#include "measure.h"
#include "net/link_io.h"
#include "net/lists.h"
#include "net/messages.h"
#include "net/protocol.h"
#include "net/trip_time.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/debug.h"
#include "runtime/network.h"

#ifdef FIREPIT_BENCH_ENET
#include <enet/enet.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMinMessages = 20000;
constexpr double kMinSeconds = 0.4;
constexpr std::int64_t kInFlight = 256;  // messages a sender lets go unacknowledged
constexpr auto kGiveUp = std::chrono::seconds(60);
constexpr int kPool = 1024;  // distinct messages, sent over and over

struct Result {
    double seconds = 0;
    double wire_bytes = 0;
    double datagrams = 0;
    std::vector<double> waits_ms;  // per delivered message, from its send
    double longest_turn_ms = 0;    // of the sender's loop: a pause of the process, not the layer
    int sent = 0;
    int delivered = 0;
    bool ok = true;
    // Of our sender's link: the round trips it measured through the run, and the last.
    int rtt_samples = -1;
    double last_rtt_ms = -1;
};

std::vector<std::vector<std::uint8_t>> messages(int size) {
    std::mt19937_64 rng(1212);
    std::vector<std::vector<std::uint8_t>> out(kPool, std::vector<std::uint8_t>(static_cast<std::size_t>(size)));
    for (auto& m : out) {
        for (auto& b : m) b = static_cast<std::uint8_t>(rng());
    }
    return out;
}

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Whether a sender that has sent `sent` messages since start may send another.
bool more_to_send(int sent, Clock::time_point start) {
    return sent < kMinMessages || ms_since(start) < kMinSeconds * 1000;
}

struct Ours {
    std::vector<Clock::time_point>* sent_at = nullptr;
    Result* result = nullptr;
    const dp_link* sender = nullptr;
};
Ours g_ours;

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
    // Current links, as a match's are: the trip-time update walks those.
    g_dp_net_current_list = {a, b};
    Result r;
    r.rtt_samples = 0;
    std::vector<Clock::time_point> sent_at;
    sent_at.reserve(1 << 20);
    g_ours = {&sent_at, &r, a.get()};
    g_dp_link_handlers[g_dp_link_CTR_CURRENT] = [](const dp_link_ref& link, int message) {
        // The trip-time exchange runs on both links, as on every link of a match: the link
        // times what it sends again by the round trip it measures. Its messages are the only
        // ones of their size.
        const int at = rt::buffer_tell(message);
        if (rt::buffer_get_size(message) - at == msg_rtt_size &&
            rt::buffer_peek(message, at, rt::buffer_u8) == msg_rtt) {
            dp_msg_reader in(message);
            in.u8();
            dp_net_packet__rtt_handle(link, in);
            if (link.get() == g_ours.sender) ++g_ours.result->rtt_samples;
            return;
        }
        Result& res = *g_ours.result;
        res.waits_ms.push_back(ms_since((*g_ours.sent_at)[static_cast<std::size_t>(res.delivered)]));
        ++res.delivered;
    };
    std::mt19937_64 drop(5);
    std::uniform_real_distribution<double> unit(0, 1);
    const int size = static_cast<int>(msgs[0].size());
    const int out = rt::buffer_create(size * static_cast<int>(kInFlight), rt::buffer_grow);
    std::vector<dp_link_message> burst;
    dp_net_rtt_start(a);
    const auto start = Clock::now();
    auto turn = start;
    bool sending = true;
    while ((sending || r.delivered < r.sent) && Clock::now() - start < kGiveUp) {
        r.longest_turn_ms = std::max(r.longest_turn_ms, ms_since(turn));
        turn = Clock::now();
        // The messages the window lets go now leave as one burst.
        burst.clear();
        while (sending && dp_link_in_flight(*a) + static_cast<std::int64_t>(burst.size()) < kInFlight) {
            if (!more_to_send(r.sent, start)) {
                sending = false;
                break;
            }
            const auto& m = msgs[static_cast<std::size_t>(r.sent) % msgs.size()];
            const int at = static_cast<int>(burst.size()) * size;
            rt::buffer_seek(out, rt::buffer_seek_start, at);
            rt::buffer_write_bytes(out, m.data(), size);
            burst.push_back({at, size});
            sent_at.push_back(Clock::now());
            ++r.sent;
        }
        if (!burst.empty()) dp_link_send_burst(a, out, burst);
        rt::network_poll([&](const rt::NetworkEvent& e) {
            r.wire_bytes += e.size;
            ++r.datagrams;
            if (loss > 0 && unit(drop) < loss) return;
            dp_link_handle(e.id == sa ? a : b, e.buffer, e.size);
        });
        // The game's network step: the trip-time answers owed go (one a link a step), then
        // each link's upkeep.
        ++g_dp_net_steps;
        dp_net_rtt_update(dp_getTimer());
        dp_link_update(a);
        dp_link_update(b);
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.ok = r.delivered == r.sent;
    r.last_rtt_ms = a->rtt;
    g_dp_net_current_list.clear();
    rt::buffer_delete(out);
    dp_link_destroy(a);
    dp_link_destroy(b);
    rt::network_destroy_all();
    g_ours = {};
    return r;
}

// The floor: each message one datagram of its own size, a window's worth handed to the system
// in one call and read back in as few, with nothing else done. Loopback never drops a datagram
// while the receive queue has room, and the window keeps it from filling.
Result run_floor(const std::vector<std::vector<std::uint8_t>>& msgs) {
    Result r;
    const int rx = socket(AF_INET, SOCK_DGRAM, 0);
    const int tx = socket(AF_INET, SOCK_DGRAM, 0);
    const int queue = 1 << 20;
    setsockopt(rx, SOL_SOCKET, SO_RCVBUF, &queue, sizeof queue);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(rx, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    socklen_t len = sizeof to;
    getsockname(rx, reinterpret_cast<sockaddr*>(&to), &len);
    const std::size_t size = msgs[0].size();
    constexpr unsigned kBatch = 64;
    std::vector<mmsghdr> hdr(kBatch);
    std::vector<iovec> iov(kBatch);
    std::vector<std::uint8_t> in(kBatch * 2048);
    std::vector<Clock::time_point> sent_at;
    sent_at.reserve(1 << 20);
    const auto start = Clock::now();
    bool sending = true;
    while ((sending || r.delivered < r.sent) && Clock::now() - start < kGiveUp) {
        unsigned n = 0;
        while (sending && n < kBatch && static_cast<std::int64_t>(r.sent - r.delivered) + n < kInFlight) {
            if (!more_to_send(r.sent + static_cast<int>(n), start)) {
                sending = false;
                break;
            }
            const auto& m = msgs[static_cast<std::size_t>(r.sent + static_cast<int>(n)) % msgs.size()];
            iov[n] = {const_cast<std::uint8_t*>(m.data()), size};
            hdr[n] = {};
            hdr[n].msg_hdr.msg_name = &to;
            hdr[n].msg_hdr.msg_namelen = sizeof to;
            hdr[n].msg_hdr.msg_iov = &iov[n];
            hdr[n].msg_hdr.msg_iovlen = 1;
            ++n;
        }
        if (n > 0) {
            const int went = sendmmsg(tx, hdr.data(), n, 0);
            for (int i = 0; i < went; ++i) sent_at.push_back(Clock::now());
            r.sent += std::max(went, 0);
            r.wire_bytes += static_cast<double>(size) * std::max(went, 0);
            r.datagrams += std::max(went, 0);
        }
        for (unsigned i = 0; i < kBatch; ++i) {
            iov[i] = {in.data() + i * 2048, 2048};
            hdr[i] = {};
            hdr[i].msg_hdr.msg_iov = &iov[i];
            hdr[i].msg_hdr.msg_iovlen = 1;
        }
        const int got = recvmmsg(rx, hdr.data(), kBatch, MSG_DONTWAIT, nullptr);
        for (int i = 0; i < got; ++i) {
            r.waits_ms.push_back(ms_since(sent_at[static_cast<std::size_t>(r.delivered)]));
            ++r.delivered;
        }
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.ok = r.delivered == r.sent;
    close(rx);
    close(tx);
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

// ENet's reliable messages its sender has not yet seen acknowledged: sent and waiting, and
// queued to go.
std::size_t unacknowledged(ENetPeer* peer) {
    return enet_list_size(&peer->sentReliableCommands) + enet_list_size(&peer->outgoingCommands);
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
    std::vector<Clock::time_point> sent_at;
    sent_at.reserve(1 << 20);
    bool connected = false;
    ENetEvent ev;
    const auto connect_start = Clock::now();
    while (!connected && Clock::now() - connect_start < kGiveUp) {
        while (enet_host_service(client, &ev, 0) > 0) connected |= ev.type == ENET_EVENT_TYPE_CONNECT;
        enet_host_service(server, &ev, 0);
    }
    const std::size_t size = msgs[0].size();
    const auto start = Clock::now();
    bool sending = true;
    while ((sending || r.delivered < r.sent) && Clock::now() - start < kGiveUp) {
        while (enet_host_service(client, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
        while (sending && unacknowledged(peer) < static_cast<std::size_t>(kInFlight)) {
            if (!more_to_send(r.sent, start)) {
                sending = false;
                break;
            }
            const auto& m = msgs[static_cast<std::size_t>(r.sent) % msgs.size()];
            enet_peer_send(peer, 0, enet_packet_create(m.data(), size, ENET_PACKET_FLAG_RELIABLE));
            sent_at.push_back(Clock::now());
            ++r.sent;
        }
        enet_host_flush(client);
        while (enet_host_service(server, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                r.waits_ms.push_back(ms_since(sent_at[static_cast<std::size_t>(r.delivered)]));
                ++r.delivered;
                enet_packet_destroy(ev.packet);
            }
        }
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.ok = r.delivered == r.sent;
    r.wire_bytes = static_cast<double>(client->totalSentData) + static_cast<double>(server->totalSentData);
    r.datagrams = static_cast<double>(client->totalSentPackets) + static_cast<double>(server->totalSentPackets);
    enet_peer_reset(peer);
    enet_host_destroy(client);
    enet_host_destroy(server);
    enet_deinitialize();
    return r;
}
#endif

// Figures of one side over the iterations.
struct Side {
    std::vector<double> rate, bytes, datagrams;
    std::vector<double> waits;  // every message of every iteration
    std::vector<double> rtt_samples, last_rtt;  // ours alone
    double longest_turn_ms = 0;
    bool ok = true;

    void add(const Result& r) {
        if (r.rtt_samples >= 0) {
            rtt_samples.push_back(r.rtt_samples);
            last_rtt.push_back(r.last_rtt_ms);
        }
        ok = ok && r.ok;
        rate.push_back(r.seconds > 0 ? r.delivered / r.seconds : 0);
        bytes.push_back(r.delivered ? r.wire_bytes / r.delivered : 0);
        datagrams.push_back(r.delivered ? r.datagrams / r.delivered : 0);
        waits.insert(waits.end(), r.waits_ms.begin(), r.waits_ms.end());
        longest_turn_ms = std::max(longest_turn_ms, r.longest_turn_ms);
    }
};

double quantile(std::vector<double>& v, double q) {
    if (v.empty()) return 0;
    const auto at = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
    return v[at];
}

// min, median and max as counters name_min, name, name_max.
void spread(benchmark::State& state, const std::string& name, std::vector<double> v) {
    if (v.empty()) return;
    state.counters[name + "_min"] = *std::min_element(v.begin(), v.end());
    state.counters[name] = bench::median(v);
    state.counters[name + "_max"] = *std::max_element(v.begin(), v.end());
}

void report(benchmark::State& state, const std::string& who, Side& s) {
    spread(state, who + "_msgs_per_s", s.rate);
    spread(state, who + "_wire_bytes_per_msg", s.bytes);
    spread(state, who + "_datagrams_per_msg", s.datagrams);
    state.counters[who + "_wait_p50_ms"] = quantile(s.waits, 0.5);
    state.counters[who + "_wait_p99_ms"] = quantile(s.waits, 0.99);
    state.counters[who + "_wait_p999_ms"] = quantile(s.waits, 0.999);
    state.counters[who + "_wait_max_ms"] = s.waits.empty() ? 0 : *std::max_element(s.waits.begin(), s.waits.end());
    state.counters[who + "_waits_over_100ms"] =
        static_cast<double>(std::count_if(s.waits.begin(), s.waits.end(), [](double w) { return w > 100; }));
    if (s.longest_turn_ms > 0) state.counters[who + "_longest_turn_ms"] = s.longest_turn_ms;
    // That the link kept measuring its round trip through each run: the trip times its sender
    // took, and the last it measured.
    spread(state, who + "_rtt_samples", s.rtt_samples);
    spread(state, who + "_last_rtt_ms", s.last_rtt);
}

// Ratios of ours over another side, iteration by iteration.
std::vector<double> ratios(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> out;
    for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
        if (theirs[i] > 0) out.push_back(ours[i] / theirs[i]);
    }
    return out;
}

void BM_LinkDelivery(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const double loss = static_cast<double>(state.range(1)) / 100;
    const auto msgs = messages(size);
    Side ours, theirs, floor;
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 3; ++turn) {
            switch ((turn + round) % 3) {
                case 0: ours.add(run_ours(msgs, loss)); break;
                case 1: floor.add(run_floor(msgs)); break;
                default:
#ifdef FIREPIT_BENCH_ENET
                    theirs.add(run_enet(msgs, loss));
#endif
                    break;
            }
        }
        ++round;
    }
    state.counters["rounds"] = round;
    report(state, "ours", ours);
    report(state, "floor", floor);
    spread(state, "floor_ratio", ratios(floor.rate, ours.rate));
    if (!ours.ok) state.SkipWithError("our link did not deliver every message");
#ifdef FIREPIT_BENCH_ENET
    report(state, "enet", theirs);
    spread(state, "speed_ratio", ratios(ours.rate, theirs.rate));
    spread(state, "bytes_ratio", ratios(ours.bytes, theirs.bytes));
    if (!theirs.ok) state.SkipWithError("ENet did not deliver every message");
#endif
}
// Three iterations of each; a run lasts at least kMinSeconds.
BENCHMARK(BM_LinkDelivery)
    ->ArgsProduct({{16, 128, 1024}, {0, 5}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
