// A lossy UDP relay for tests: it listens on one port and forwards between a fixed target and
// whoever else sends to it, dropping, repeating, holding back, damaging and delaying
// datagrams on the way, all drawn from one seed so a run can be repeated. It ends after a
// number of seconds or of datagrams, whichever comes first, and prints what it did.
//
//   udp_relay --listen PORT --target IP:PORT [--seed N] [--drop P] [--dup P] [--reorder P]
//             [--drop-way WAY:P] [--corrupt P] [--corrupt-data P] [--delay MS] [--jitter MS]
//             [--drop-first-frame] [--drop-once WAY:KIND[:SEQ]]... [--watch CODE,...]
//             [--spare FACE:N] [--cut FROM:TO[@MS][+FOR]]... [--calm] [--nat] [--seconds N]
//             [--count N]
//
// Probabilities are 0..1 per datagram. --drop-way drops that many more of the datagrams going
// one way only: WAY is `to` (towards the target) or `from` (from it). --reorder holds a datagram back until the next one of
// the same direction has gone. --corrupt flips one bit of any datagram, whatever its kind;
// --corrupt-data flips one bit of data frames alone (the datagrams that carry checks of their
// own). --drop-first-frame drops the first copy of each side's data
// frame 0. --drop-once drops the first copy of one chosen datagram: WAY is `to` (towards the
// target) or `from` (from it), KIND the datagram's first byte or `request` (a request for
// frames, 172 or 174), SEQ the frame the datagram names (any when left out); the option may
// be given several times. --watch prints `carried to|from|between CODE` at once for every data
// frame whose message starts with one of the codes, as it crosses (to the target, from it, or
// between two other machines). --spare spoils none of the first
// N datagrams each way between the target and the FACE-th machine that sent to the relay (1:
// the first; without --nat the one client): what two machines that never ask again say first.
// --cut loses every datagram from machine FROM to machine TO (faces: 0 the target, 1 the first
// other machine that sent to the relay, and so on; `*` any machine) from MS milliseconds after
// the relay started, or, without @MS, from when the relay gets the signal SIGUSR1, for FOR
// milliseconds (for good without +FOR); one way only, so a cut both ways takes two. --calm
// carries every datagram untouched and at once until the relay gets the signal SIGUSR2, and
// spoils as asked from then on: machines meet (a machine of the base protocol never asks again
// for a lost admission or hello) before the loss starts. Loopback only: the target must be a
// dotted quad. --listen 0 takes a port the system picks; the relay writes the port it listens
// on as its first line of output.
//
// --nat serves any number of machines, like a router between them: the listening port is the
// target's face, and each other machine that sends to it gets a face of its own (a port of the
// relay). Whatever reaches a machine's face goes to that machine, sent from the sender's face,
// so every machine sees every other at its face and all their traffic crosses the relay, also
// between machines that only learned each other's faces from the target.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "command_line.h"

namespace {

using toolcli::number;
using toolcli::usage;

using Clock = std::chrono::steady_clock;

// Bounds that hold whatever the options say.
constexpr double kMaxSeconds = 1800;
constexpr int kMaxDatagram = 65536;
constexpr std::size_t kMaxHeld = 100000;  // datagrams waiting for their delay

struct Options {
    int listen = -1;
    sockaddr_in target{};
    std::uint64_t seed = 1;
    double drop = 0, dup = 0, reorder = 0, corrupt = 0, corrupt_data = 0;
    double drop_way[2] = {0, 0};  // --drop-way, by direction: 0 to the target, 1 from it
    double delay_ms = 0, jitter_ms = 0;
    bool drop_first_frame = false;
    struct DropOnce {
        int direction = 0;
        int kind = 0;   // the first byte; -1 for either request
        long seq = -1;  // the frame it names; -1 for any
        bool done = false;
    };
    std::vector<DropOnce> drop_once;
    std::vector<int> watch;
    int spare_face = 0;
    long spare_count = 0;
    struct Cut {
        int from = -1;  // a face; -1 for any
        int to = -1;
        double at_ms = -1;  // from the relay's start; -1: from SIGUSR1
        double for_ms = -1;  // how long it lasts; -1: for good
    };
    std::vector<Cut> cuts;
    bool calm = false;  // spoil nothing until SIGUSR2
    bool nat = false;
    double seconds = 60;
    long count = -1;
};

struct Datagram {
    std::vector<std::uint8_t> bytes;
    sockaddr_in to{};
    int direction = 0;
    int via = -1;  // the socket it leaves from
};

// A machine behind the relay (--nat): its address, and the relay's socket that stands for it.
struct Face {
    sockaddr_in real{};
    int fd = -1;
};
constexpr std::size_t kMaxFaces = 64;

struct Stats {
    long in = 0, out = 0, dropped = 0, duplicated = 0, reordered = 0, corrupted = 0;
};

double probability(const char* text) {
    return number(text, 0, 1, "a probability is a number from 0 to 1");
}

Options parse(int argc, char** argv) {
    toolcli::g_tool = "udp_relay";
    Options o;
    bool have_target = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&] { return toolcli::value(argc, argv, i); };
        if (a == "--listen") {
            o.listen = static_cast<int>(number(value(), 0, 65535));
        } else if (a == "--target") {
            const std::string t = value();
            const auto colon = t.rfind(':');
            if (colon == std::string::npos) usage("the target is IP:PORT");
            o.target.sin_family = AF_INET;
            o.target.sin_port = htons(static_cast<std::uint16_t>(number(t.c_str() + colon + 1, 1, 65535)));
            if (inet_pton(AF_INET, t.substr(0, colon).c_str(), &o.target.sin_addr) != 1) {
                usage("the target's address is no dotted quad");
            }
            have_target = true;
        } else if (a == "--seed") {
            o.seed = static_cast<std::uint64_t>(number(value(), 0, 1e18));
        } else if (a == "--drop") {
            o.drop = probability(value());
        } else if (a == "--drop-way") {
            const std::string v = value();
            const auto colon = v.find(':');
            const std::string way = v.substr(0, colon);
            if (colon == std::string::npos || (way != "to" && way != "from")) {
                usage("--drop-way takes WAY:P, the way to or from");
            }
            o.drop_way[way == "to" ? 0 : 1] = probability(v.c_str() + colon + 1);
        } else if (a == "--dup") {
            o.dup = probability(value());
        } else if (a == "--reorder") {
            o.reorder = probability(value());
        } else if (a == "--corrupt") {
            o.corrupt = probability(value());
        } else if (a == "--corrupt-data") {
            o.corrupt_data = probability(value());
        } else if (a == "--delay") {
            o.delay_ms = number(value(), 0, 10000);
        } else if (a == "--jitter") {
            o.jitter_ms = number(value(), 0, 10000);
        } else if (a == "--nat") {
            o.nat = true;
        } else if (a == "--calm") {
            o.calm = true;
        } else if (a == "--drop-first-frame") {
            o.drop_first_frame = true;
        } else if (a == "--drop-once") {
            const std::string v = value();
            const auto c1 = v.find(':');
            if (c1 == std::string::npos) usage("--drop-once takes WAY:KIND[:SEQ]");
            Options::DropOnce d;
            const std::string way = v.substr(0, c1);
            if (way != "to" && way != "from") usage("--drop-once: the way is to or from");
            d.direction = way == "to" ? 0 : 1;
            const auto c2 = v.find(':', c1 + 1);
            const bool has_seq = c2 != std::string::npos;
            const std::string kind = v.substr(c1 + 1, has_seq ? c2 - c1 - 1 : std::string::npos);
            d.kind = kind == "request" ? -1 : static_cast<int>(number(kind.c_str(), 0, 255));
            if (has_seq) d.seq = static_cast<long>(number(v.c_str() + c2 + 1, 0, 4294967295.0));
            o.drop_once.push_back(d);
        } else if (a == "--watch") {
            const std::string v = value();
            for (std::size_t at = 0; at <= v.size();) {
                const auto comma = std::min(v.find(',', at), v.size());
                const std::string code = v.substr(at, comma - at);
                o.watch.push_back(static_cast<int>(number(code.c_str(), 0, 255)));
                at = comma + 1;
            }
        } else if (a == "--spare") {
            const std::string v = value();
            const auto colon = v.find(':');
            if (colon == std::string::npos) usage("--spare takes FACE:N");
            o.spare_face = static_cast<int>(number(v.substr(0, colon).c_str(), 1, kMaxFaces));
            o.spare_count = static_cast<long>(number(v.c_str() + colon + 1, 0, 1e9));
        } else if (a == "--cut") {
            const std::string v = value();
            const auto colon = v.find(':');
            const auto at = v.find('@');
            const auto plus = v.find('+');
            if (colon == std::string::npos || (at != std::string::npos && at < colon) ||
                (plus != std::string::npos && (plus < colon || (at != std::string::npos && plus < at)))) {
                usage("--cut takes FROM:TO[@MS][+FOR]");
            }
            const auto face = [](const std::string& f) {
                return f == "*" ? -1 : static_cast<int>(number(f.c_str(), 0, kMaxFaces));
            };
            Options::Cut c;
            c.from = face(v.substr(0, colon));
            const auto to_end = std::min(at, plus);
            c.to = face(v.substr(colon + 1, to_end == std::string::npos ? std::string::npos : to_end - colon - 1));
            if (at != std::string::npos) {
                c.at_ms = number(v.substr(at + 1, plus == std::string::npos ? std::string::npos : plus - at - 1).c_str(),
                                 0, kMaxSeconds * 1000);
            }
            if (plus != std::string::npos) c.for_ms = number(v.c_str() + plus + 1, 0, kMaxSeconds * 1000);
            o.cuts.push_back(c);
        } else if (a == "--seconds") {
            o.seconds = number(value(), 0, kMaxSeconds);
        } else if (a == "--count") {
            o.count = static_cast<long>(number(value(), 0, 1e12));
        } else {
            usage(("unknown option " + a).c_str());
        }
    }
    if (o.listen < 0 || !have_target) usage("--listen and --target are needed");
    return o;
}

bool same(const sockaddr_in& x, const sockaddr_in& y) {
    return x.sin_addr.s_addr == y.sin_addr.s_addr && x.sin_port == y.sin_port;
}

bool is_frame_zero(const std::vector<std::uint8_t>& d) {
    return d.size() >= 15 && d[0] == 171 && d[1] == 0 && d[2] == 0 && d[3] == 0 && d[4] == 0;
}

// The u32 after the first byte: the frame a data frame or a request names.
long named_frame(const std::vector<std::uint8_t>& d) {
    if (d.size() < 5) return -1;
    const std::uint32_t n = d[1] | d[2] << 8 | d[3] << 16 | static_cast<std::uint32_t>(d[4]) << 24;
    return static_cast<long>(n);
}

bool drops_once(Options::DropOnce& rule, const std::vector<std::uint8_t>& d, int direction) {
    if (rule.done || d.empty() || direction != rule.direction) return false;
    const bool kind = rule.kind < 0 ? d[0] == 172 || d[0] == 174 : d[0] == rule.kind;
    if (!kind || (rule.seq >= 0 && named_frame(d) != rule.seq)) return false;
    rule.done = true;
    return true;
}

volatile std::sig_atomic_t g_cut_signalled = 0;
void on_cut_signal(int) {
    g_cut_signalled = 1;
}
volatile std::sig_atomic_t g_spoil_signalled = 0;
void on_spoil_signal(int) {
    g_spoil_signalled = 1;
}

// A data frame's message starts after its 11-byte header.
constexpr std::size_t kFrameHeader = 11;

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in here{};
    here.sin_family = AF_INET;
    here.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    here.sin_port = htons(static_cast<std::uint16_t>(o.listen));
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&here), sizeof here) != 0) {
        std::perror("udp_relay: bind");
        return 1;
    }
    socklen_t here_len = sizeof here;
    getsockname(fd, reinterpret_cast<sockaddr*>(&here), &here_len);
    std::printf("%d\n", ntohs(here.sin_port));
    std::fflush(stdout);
    const int queue = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &queue, sizeof queue);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &queue, sizeof queue);

    std::signal(SIGUSR1, on_cut_signal);
    std::signal(SIGUSR2, on_spoil_signal);
    std::mt19937_64 rng(o.seed);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto chance = [&](double p) { return p > 0 && unit(rng) < p; };

    std::optional<sockaddr_in> client;
    std::multimap<Clock::time_point, Datagram> waiting;  // by the time each goes out
    std::optional<Datagram> held[2];                     // held back for reordering
    bool first_frame_dropped[2] = {false, false};
    long spared[2] = {0, 0};  // datagrams spared so far each way (--spare)
    Stats st;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(o.seconds));

    std::vector<Face> faces;  // --nat: faces[i].fd stands for faces[i].real
    // The face of a machine, made when it first sends; -1 when no more can be made.
    const auto face_of = [&](const sockaddr_in& who) -> int {
        if (same(who, o.target)) return fd;
        for (const Face& f : faces) {
            if (same(f.real, who)) return f.fd;
        }
        if (faces.size() >= kMaxFaces) return -1;
        const int f = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (f < 0 || bind(f, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
            if (f >= 0) close(f);
            return -1;
        }
        setsockopt(f, SOL_SOCKET, SO_RCVBUF, &queue, sizeof queue);
        setsockopt(f, SOL_SOCKET, SO_SNDBUF, &queue, sizeof queue);
        faces.push_back({who, f});
        return f;
    };
    const auto send_now = [&](const Datagram& d) {
        sendto(d.via, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.to),
               sizeof d.to);
        ++st.out;
    };
    const auto schedule = [&](Datagram d) {
        if (waiting.size() >= kMaxHeld) {
            ++st.dropped;
            return;
        }
        const double ms = o.delay_ms + (o.jitter_ms > 0 ? unit(rng) * o.jitter_ms : 0);
        const auto when = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double, std::milli>(ms));
        waiting.emplace(when, std::move(d));
    };

    // The face number of a socket of the relay: 0 the target's, then the machines' in order.
    const auto face_number = [&](int sock) -> int {
        if (sock == fd) return 0;
        for (std::size_t i = 0; i < faces.size(); ++i) {
            if (faces[i].fd == sock) return static_cast<int>(i + 1);
        }
        return -1;
    };
    // Whether a cut loses the datagram: it goes from the machine of the face it leaves by to the
    // machine of the face it reached (without --nat: the client is face 1).
    double signalled_ms = -1;  // when SIGUSR1 was first seen, from the start
    const auto cut = [&](const Datagram& d, std::size_t ready) {
        if (o.cuts.empty()) return false;
        const int sender = o.nat ? face_number(d.via) : d.direction == 0 ? 1 : 0;
        const int receiver = o.nat ? static_cast<int>(ready) : d.direction == 0 ? 0 : 1;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (g_cut_signalled != 0 && signalled_ms < 0) signalled_ms = ms;
        for (const Options::Cut& c : o.cuts) {
            const double from_ms = c.at_ms < 0 ? signalled_ms : c.at_ms;
            const bool on = from_ms >= 0 && ms >= from_ms && (c.for_ms < 0 || ms < from_ms + c.for_ms);
            if (on && (c.from < 0 || c.from == sender) && (c.to < 0 || c.to == receiver)) return true;
        }
        return false;
    };

    std::vector<std::uint8_t> data(kMaxDatagram);
    // Reads one datagram from the socket at `ready` in the poll list (0: the listening port,
    // then the faces) and lets it take its chances.
    const auto take = [&](int from_fd, std::size_t ready) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(from_fd, data.data(), data.size(), 0,
                                   reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) return;
        ++st.in;
        Datagram d;
        d.bytes.assign(data.begin(), data.begin() + n);
        d.via = fd;
        if (o.nat) {
            // To the machine behind the socket it reached, from the sender's own face.
            d.to = ready == 0 ? o.target : faces[ready - 1].real;
            d.via = face_of(from);
            d.direction = same(d.to, o.target) ? 0 : 1;
            if (d.via < 0) return;
        } else if (same(from, o.target)) {
            if (!client) return;  // nobody to hand it to yet
            d.to = *client;
            d.direction = 1;
        } else {
            client = from;
            d.to = o.target;
            d.direction = 0;
        }
        // (With --nat a datagram away from the target may come from another face.)
        const bool from_target = d.direction == 1 && d.via == fd;
        if (cut(d, ready)) {
            ++st.dropped;
            return;
        }
        if (!o.watch.empty() && d.bytes.size() > kFrameHeader + 4 && d.bytes[0] == 171) {
            const char* way = d.direction == 0 ? "to" : from_target ? "from" : "between";
            for (int code : o.watch) {
                if (d.bytes[kFrameHeader] != code) continue;
                std::printf("carried %s %d\n", way, code);
                std::fflush(stdout);
            }
        }
        bool dropped = false;
        for (Options::DropOnce& rule : o.drop_once) {
            dropped = dropped || drops_once(rule, d.bytes, d.direction);
        }
        if (dropped) {
            ++st.dropped;
            return;
        }
        if (o.calm && !g_spoil_signalled) {
            send_now(d);
            return;
        }
        if (o.spare_face > 0 && spared[d.direction] < o.spare_count) {
            // Between the target and the chosen face: the face the datagram reached or left by.
            const int other = d.direction == 0 ? d.via : (o.nat ? faces[ready - 1].fd : fd);
            const auto face = static_cast<std::size_t>(o.spare_face);
            const bool chosen = !o.nat ? face == 1
                                       : (d.direction == 0 || from_target) &&
                                             faces.size() >= face && faces[face - 1].fd == other;
            if (chosen) {
                ++spared[d.direction];
                schedule(d);
                return;
            }
        }
        if (o.drop_first_frame && !first_frame_dropped[d.direction] && is_frame_zero(d.bytes)) {
            first_frame_dropped[d.direction] = true;
            ++st.dropped;
            return;
        }
        if (chance(o.drop) || chance(o.drop_way[d.direction])) {
            ++st.dropped;
            return;
        }
        const bool data_frame = d.bytes.size() >= 15 && d.bytes[0] == 171;
        if (!d.bytes.empty() && (chance(o.corrupt) || (data_frame && chance(o.corrupt_data)))) {
            const std::size_t bit = static_cast<std::size_t>(unit(rng) * d.bytes.size() * 8);
            d.bytes[std::min(bit / 8, d.bytes.size() - 1)] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            ++st.corrupted;
        }
        const bool twice = chance(o.dup);
        std::optional<Datagram>& h = held[d.direction];
        if (!h && chance(o.reorder)) {
            h = d;
            ++st.reordered;
            return;
        }
        schedule(d);
        if (twice) {
            schedule(d);
            ++st.duplicated;
        }
        if (h) {
            schedule(*h);
            h.reset();
        }
    };
    while (Clock::now() < end && (o.count < 0 || st.in < o.count)) {
        const auto now = Clock::now();
        if (g_cut_signalled != 0 && signalled_ms < 0) {
            signalled_ms = std::chrono::duration<double, std::milli>(now - start).count();
        }
        while (!waiting.empty() && waiting.begin()->first <= now) {
            send_now(waiting.begin()->second);
            waiting.erase(waiting.begin());
        }
        int timeout_ms = 5;
        if (!waiting.empty()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                waiting.begin()->first - now);
            timeout_ms = static_cast<int>(std::max<long long>(0, std::min<long long>(5, wait.count())));
        }
        std::vector<pollfd> ps{{fd, POLLIN, 0}};
        for (const Face& f : faces) ps.push_back({f.fd, POLLIN, 0});
        if (poll(ps.data(), ps.size(), timeout_ms) <= 0) continue;
        // One datagram from every socket that has one, in turn: a relay that falls behind (a
        // busy machine) must not serve the sockets first in the list alone, or the machines
        // behind the later faces hear nothing for as long as the others keep it busy.
        for (std::size_t ready = 0; ready < ps.size(); ++ready) {
            if (o.count >= 0 && st.in >= o.count) break;
            if (ps[ready].revents & POLLIN) take(ps[ready].fd, ready);
        }
    }
    std::fprintf(stderr, "udp_relay: in %ld out %ld dropped %ld duplicated %ld reordered %ld corrupted %ld\n",
                 st.in, st.out, st.dropped, st.duplicated, st.reordered, st.corrupted);
    for (const Face& f : faces) close(f.fd);
    close(fd);
    return 0;
}
