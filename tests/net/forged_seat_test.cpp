// A joiner seated in a victim's name by a forger who knows the host's address and the victim's
// and nothing else: what the host sends the victim stays within a few times what the forger
// sent, and forged acknowledgements in a real joiner's name take nothing from it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lockstep/checksum.h"
#include "net/forgery.h"
#include "net/link_budget.h"
#include "net/matches.h"

#ifdef FIREPIT_NETPEER

namespace nettest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_string(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

// A data frame numbered `sequence` carrying the payload, its checks sound: nothing in it is
// secret.
Bytes frame(std::uint32_t sequence, const Bytes& payload) {
    Bytes f = {171};
    put32(f, sequence);
    put32(f, static_cast<std::uint32_t>(payload.size()));
    const auto folded = static_cast<std::uint32_t>(dp_crc32_bytes(f.data(), 9));
    const std::uint32_t header = (folded & 0xffff) ^ (folded >> 16);
    f.push_back(static_cast<std::uint8_t>(header));
    f.push_back(static_cast<std::uint8_t>(header >> 8));
    f.insert(f.end(), payload.begin(), payload.end());
    put32(f, static_cast<std::uint32_t>(
                 dp_crc32_bytes(payload.data(), static_cast<int>(payload.size()))));
    return f;
}

Bytes ack(std::uint32_t sequence) {
    Bytes b = {173};
    put32(b, sequence);
    return b;
}

const char* const kGame = "forged-seat";
constexpr int kVersion = 7;

// A join request, as frame 0.
Bytes join_request() {
    Bytes p = {240};
    put_string(p, kGame);
    put32(p, kVersion);
    put_string(p, "");
    put32(p, 0xffffffffu);  // uid -1: join and get a uid
    put_string(p, "victim");
    return frame(0, p);
}

// A socket that only receives, counting the bytes of every datagram with when it came, and
// whether it was the first copy of a data frame (a first send: the bound is on the rest).
class Victim {
  public:
    Victim() : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        socklen_t len = sizeof at;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &len);
        port_ = ntohs(at.sin_port);
        const int room = 4 << 20;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        thread_ = std::thread([this] { run(); });
    }
    ~Victim() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    int port() const { return port_; }
    struct Count {
        long bytes = 0, datagrams = 0, again = 0;  // again: bytes of all but first copies
    };
    Count since(Clock::time_point from) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        Count c;
        for (const Got& g : got_) {
            if (g.at < from) continue;
            c.bytes += g.bytes;
            ++c.datagrams;
            if (!g.first) c.again += g.bytes;
        }
        return c;
    }

  private:
    void run() {
        std::vector<std::uint8_t> d(65536);
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = recv(fd_, d.data(), d.size(), 0);
            if (n < 0) continue;
            bool first = false;
            if (n >= 5 && d[0] == 171) {
                const std::uint32_t sequence = d[1] | d[2] << 8 | d[3] << 16 | static_cast<std::uint32_t>(d[4]) << 24;
                first = seen_.insert(sequence).second;
            }
            const std::lock_guard<std::mutex> lock(mutex_);
            got_.push_back({Clock::now(), static_cast<long>(n), first});
        }
    }
    int fd_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    struct Got {
        Clock::time_point at;
        long bytes;
        bool first;
    };
    std::set<std::uint32_t> seen_;
    mutable std::mutex mutex_;
    std::vector<Got> got_;
};

// Sends in the victim's name, counting the bytes, each with when it went.
struct Forged {
    const Forger& forger;
    int from = 0, to = 0;
    std::vector<std::pair<Clock::time_point, long>> sent;
    void send(const Bytes& b) {
        EXPECT_TRUE(forger.send(from, to, b));
        sent.emplace_back(Clock::now(), static_cast<long>(b.size()));
    }
    long since(Clock::time_point at) const {
        long n = 0;
        for (const auto& [when, bytes] : sent) n += when >= at ? bytes : 0;
        return n;
    }
};

bool skip_without_raw(const Forger& forger) {
    return !forger.permitted() && (forger.error() == EPERM || forger.error() == EACCES);
}

// The forger seats the victim (a join request, an acknowledgement of the admission, then a
// data frame numbered 1, 2, 3... each second) at a host waiting in its lobby for a third
// machine. With slot changes, it first sends 300 frames that take and free a slot in the
// victim's name (each tells every seated machine, the victim too, so the host keeps 300 frames
// for it), then 20 requests a second for 256 frames from 0. Beside the first copies of the
// host's frames, the victim gets no more than three times the forger's bytes and the
// allowance; and with the frames a second alone, once the allowance is spent (it lasts some
// 15 s), three times the bytes of the last 12 s, all told.
struct SeatCase {
    const char* name;
    bool slot_changes;
};

TEST(ForgedSeat, SendsTheVictimNoMoreThanAFewTimesTheForgersBytes) {
    const Forger forger;
    if (skip_without_raw(forger)) GTEST_SKIP() << "this process may not open a raw socket";
    ASSERT_TRUE(forger.permitted()) << std::strerror(forger.error());
    for (const SeatCase c : {SeatCase{"a frame a second", false}, SeatCase{"slot changes", true}}) {
        SCOPED_TRACE(c.name);
        Peers peers;
        const ShowOnExit shown{peers};
        const int port = free_udp_port();
        peers.push_back(std::make_unique<Peer>(
            FIREPIT_NETPEER,
            std::vector<std::string>{"--host", std::to_string(port), "--machines", "3", "--seed", "400",
                                     "--game-name", kGame, "--game-version", std::to_string(kVersion),
                                     "--limit-ms", "60000"}));
        ASSERT_NE(peers[0]->wait_for("ready", kWait), "");
        const Victim victim;
        Forged forged{forger, victim.port(), port, {}};
        const auto start = Clock::now();
        forged.send(join_request());
        std::this_thread::sleep_for(milliseconds(100));
        forged.send(ack(0));
        std::uint32_t next = 1;
        const Bytes quiet = {0};  // a message nobody knows: dropped unread
        forged.send(frame(next++, quiet));
        std::this_thread::sleep_for(milliseconds(1000));
        if (c.slot_changes) {
            for (int i = 0; i < 300; ++i) {
                forged.send(frame(next++, Bytes{static_cast<std::uint8_t>(i % 2 ? 201 : 200), 2}));
                std::this_thread::sleep_for(milliseconds(2));
            }
            std::this_thread::sleep_for(milliseconds(500));
            for (int i = 0; i < 100; ++i) {
                forged.send(resend_run(0, 256));
                if (i % 20 == 19) forged.send(frame(next++, quiet));
                std::this_thread::sleep_for(milliseconds(50));
            }
        }
        const auto quiet_from = Clock::now() + milliseconds(c.slot_changes ? 0 : 18000);
        for (int i = 0; i < 30; ++i) {
            forged.send(frame(next++, quiet));
            std::this_thread::sleep_for(milliseconds(1000));
        }
        const Victim::Count got = victim.since(start);
        const long sent = forged.since(start);
        std::printf("%s: the victim got %ld bytes in %ld datagrams for %ld forged bytes (%.1f x), "
                    "%ld of them not first sends (%.1f x)\n",
                    c.name, got.bytes, got.datagrams, sent, static_cast<double>(got.bytes) / sent,
                    got.again, static_cast<double>(got.again) / sent);
        // Beside the frames a first send carries (the admission, the slot table, the slot
        // changes: each answers something that came), three times the bytes and the allowance.
        EXPECT_LE(got.again, dp_link_budget_factor * sent + dp_link_budget_allowance);
        if (!c.slot_changes) {
            const Victim::Count late = victim.since(quiet_from);
            const long late_sent = forged.since(quiet_from);
            std::printf("%s: in the last 12 s %ld bytes for %ld forged (%.1f x)\n", c.name,
                        late.bytes, late_sent, static_cast<double>(late.bytes) / late_sent);
            EXPECT_LE(late.bytes, dp_link_budget_factor * late_sent + 128);
        }
        std::fflush(stdout);
    }
}

// A joiner of the base protocol alone behind a relay that loses the host's first copy of
// frame 0 (its admission). It never asks for a frame 0 it lacks: the host sends it again
// unasked. A forger sees the request cross and at once seats the joiner in its name (frames
// 1-6, which take and free a slot, so the host sends it more frames) and acknowledges each of
// the host's frames in its name, in pace with them: the host must still send frame 0 again,
// and the joiner joins.
TEST(ForgedSeat, ForgedAcknowledgementsLeaveAStrictJoinerItsRepeat) {
#ifndef FIREPIT_RELAY
    GTEST_SKIP() << "no relay";
#else
    const Forger forger;
    if (skip_without_raw(forger)) GTEST_SKIP() << "this process may not open a raw socket";
    ASSERT_TRUE(forger.permitted()) << std::strerror(forger.error());
    Peers peers;
    const ShowOnExit shown{peers};
    const int port = free_udp_port();
    peers.push_back(std::make_unique<Peer>(
        FIREPIT_NETPEER, std::vector<std::string>{"--host", std::to_string(port), "--machines", "3",
                                                  "--seed", "410", "--limit-ms", "40000"}));
    ASSERT_NE(peers[0]->wait_for("ready", kWait), "");
    Peer relay(FIREPIT_RELAY, {"--listen", "0", "--target", "127.0.0.1:" + std::to_string(port),
                               "--drop-once", "from:171:0", "--watch", "240", "--seconds", "40"});
    const std::string listen = relay.wait_for("", kWait);
    ASSERT_NE(listen, "");
    const int face = std::stoi(listen);
    peers.push_back(std::make_unique<Peer>(
        FIREPIT_NETPEER, std::vector<std::string>{"--join", "127.0.0.1:" + listen, "--strict",
                                                  "--machines", "3", "--seed", "411",
                                                  "--limit-ms", "40000"}));
    ASSERT_NE(relay.wait_for("carried to 240", kWait), "");
    // The host admits within a step of two; its admission goes again after half a second.
    // Frames a little apart, so one comes after the host has admitted the joiner whatever its
    // step; then acknowledgements of each frame in turn, as one that keeps pace would send.
    Forged forged{forger, face, port, {}};
    for (std::uint32_t q = 1; q <= 6; ++q) {
        std::this_thread::sleep_for(milliseconds(30));
        forged.send(frame(q, Bytes{static_cast<std::uint8_t>(q % 2 ? 200 : 201), 2}));
    }
    for (int i = 0; i < 20; ++i) {
        for (std::uint32_t a = 0; a < 16; ++a) forged.send(ack(a));
        std::this_thread::sleep_for(milliseconds(50));
    }
    EXPECT_NE(peers[1]->wait_for("uid", 8000), "") << "the strict joiner never got its admission";
    relay.kill();
#endif
}

}  // namespace
}  // namespace nettest

#endif
