// Speaking for another machine on loopback, as an attacker who knows its address and port
// would: datagrams with a source address and port of our choice, sent through a raw socket
// (the victim's own socket holds the port, so no socket of ours could bind it), and a watch
// that sees every UDP datagram crossing loopback. Both need the privilege to open raw sockets;
// without it `permitted` is false and the test skips.
#pragma once

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "lockstep/queries.h"
#include "net/frame.h"
#include "net/messages.h"
#include "runtime/buffer.h"

namespace nettest {

using Bytes = std::vector<std::uint8_t>;

// A request for the frames from `first` on: "resend from" (172) names the first alone, a
// request for a run (174) the first and how many.
inline Bytes resend_from(std::uint32_t first) {
    return {172, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(first >> 8),
            static_cast<std::uint8_t>(first >> 16), static_cast<std::uint8_t>(first >> 24)};
}
inline Bytes resend_run(std::uint32_t first, std::uint32_t count) {
    Bytes b = resend_from(first);
    b[0] = 174;
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
    return b;
}

// Sends datagrams to 127.0.0.1 that seem to come from 127.0.0.1 at any port.
class Forger {
  public:
    Forger() : fd_(socket(AF_INET, SOCK_RAW, IPPROTO_RAW)), error_(fd_ < 0 ? errno : 0) {}
    ~Forger() {
        if (fd_ >= 0) close(fd_);
    }
    Forger(const Forger&) = delete;
    Forger& operator=(const Forger&) = delete;

    bool permitted() const { return fd_ >= 0; }
    int error() const { return error_; }  // why the raw socket could not be opened

    bool send(int from_port, int to_port, const Bytes& payload) const {
        // The IPv4 header (the kernel fills in the checksum and the identification), then the
        // UDP header, whose checksum 0 says there is none.
        Bytes d(28, 0);
        const auto put16 = [&d](std::size_t at, unsigned v) {
            d[at] = static_cast<std::uint8_t>(v >> 8);
            d[at + 1] = static_cast<std::uint8_t>(v);
        };
        d[0] = 0x45;
        put16(2, static_cast<unsigned>(28 + payload.size()));
        d[8] = 64;
        d[9] = IPPROTO_UDP;
        const std::uint32_t loopback = htonl(INADDR_LOOPBACK);
        std::memcpy(&d[12], &loopback, 4);
        std::memcpy(&d[16], &loopback, 4);
        put16(20, static_cast<unsigned>(from_port));
        put16(22, static_cast<unsigned>(to_port));
        put16(24, static_cast<unsigned>(8 + payload.size()));
        d.insert(d.end(), payload.begin(), payload.end());
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = loopback;
        return sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(d.size());
    }

  private:
    int fd_;
    int error_;
};

// Watches the data frames (171) one port (any, when negative) sends to another on loopback,
// from its making until it is destroyed, each with its sequence number, when it crossed and
// from which port.
class FrameWatch {
  public:
    using Clock = std::chrono::steady_clock;
    struct Frame {
        Clock::time_point at;
        std::uint32_t sequence;
        std::size_t bytes = 0;  // the datagram's payload
        int from = 0;
        int code = -1;  // the code of the message it carries, when it starts one
    };

    FrameWatch(int from_port, int to_port)
        : fd_(socket(AF_INET, SOCK_RAW, IPPROTO_UDP)), from_(from_port), to_(to_port) {
        if (fd_ < 0) return;
        // The match's traffic comes in bursts: room for them while this thread sleeps.
        const int room = 4 << 20;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
        // A raw socket gets a copy of every datagram on the machine: beside other tests' floods
        // its room filled up with theirs and frames of this watch were dropped. The kernel
        // keeps only those between the two ports.
        std::vector<sock_filter> code = {BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0)};  // x: the IP header
        if (from_ >= 0) {
            code.push_back(BPF_STMT(BPF_LD | BPF_H | BPF_IND, 0));  // the source port
            code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(from_), 0, 3));
        }
        code.push_back(BPF_STMT(BPF_LD | BPF_H | BPF_IND, 2));  // the destination port
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(to_), 0, 1));
        code.push_back(BPF_STMT(BPF_RET | BPF_K, 0xffff));
        code.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
        const sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
        setsockopt(fd_, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program);
        thread_ = std::thread([this] { run(); });
    }
    ~FrameWatch() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    bool permitted() const { return fd_ >= 0; }

    std::vector<Frame> frames() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }
    // The frames seen since the first `seen` of them: a watcher that polls reads only what is new.
    std::vector<Frame> frames_from(std::size_t seen) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return seen < frames_.size()
                   ? std::vector<Frame>(frames_.begin() + static_cast<std::ptrdiff_t>(seen),
                                        frames_.end())
                   : std::vector<Frame>{};
    }
    // The highest sequence number seen so far (-1: none), as a forger that sees the traffic
    // knows it.
    std::int64_t newest() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return newest_;
    }

  private:
    void run() {
        std::vector<std::uint8_t> d(65536);
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = recv(fd_, d.data(), d.size(), 0);
            if (n < 20) continue;
            const std::size_t ip = static_cast<std::size_t>(d[0] & 0x0f) * 4;
            const std::size_t udp = ip + 8;
            if (static_cast<std::size_t>(n) < udp + 5 || d[udp] != 171) continue;
            const int from = d[ip] << 8 | d[ip + 1];
            const int to = d[ip + 2] << 8 | d[ip + 3];
            if ((from_ >= 0 && from != from_) || to != to_) continue;
            std::uint32_t sequence = 0;
            for (int i = 3; i >= 0; --i) sequence = sequence << 8 | d[udp + 1 + static_cast<std::size_t>(i)];
            const std::lock_guard<std::mutex> lock(mutex_);
            const int code = static_cast<std::size_t>(n) > udp + 11 ? d[udp + 11] : -1;
            frames_.push_back(
                {Clock::now(), sequence, static_cast<std::size_t>(n) - udp, from, code});
            newest_ = std::max<std::int64_t>(newest_, sequence);
        }
    }

    int fd_;
    int from_, to_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Frame> frames_;
    std::int64_t newest_ = -1;
};

// A data frame numbered q carrying one message of 5 bytes (its code and a 32-bit field), as a
// machine of ours sends it: 20 bytes whose checks are sound.
inline Bytes data_frame_of(std::uint32_t q, int code, int type, double field) {
    constexpr int size = 5;
    const int payload = dp_makeBuffer(size);
    rt::buffer_write(payload, rt::buffer_u8, code);
    rt::buffer_write(payload, type, field);
    const int frame = dp_frame_make(q, payload, 0, size, false);
    const std::uint8_t* b = rt::buffer_data(frame);
    Bytes out(b, b + size + msg_data_overhead);
    dp_freeBuffer(frame);
    dp_freeBuffer(payload);
    return out;
}

// A data frame numbered q carrying a trip-time message with the report given.
inline Bytes trip_time_frame(std::uint32_t q, std::int32_t report = 10) {
    return data_frame_of(q, msg_rtt, rt::buffer_s32, report);
}

}  // namespace nettest

// Skips the test when this process may not send datagrams in another machine's name.
#define REQUIRE_FORGER(forger)                                                                  \
    do {                                                                                        \
        if (!(forger).permitted()) {                                                            \
            if ((forger).error() == EPERM || (forger).error() == EACCES) {                      \
                GTEST_SKIP() << "this process may not open a raw socket ("                      \
                             << std::strerror((forger).error())                                 \
                             << "), so it cannot send datagrams in another machine's name";     \
            }                                                                                   \
            FAIL() << "raw socket: " << std::strerror((forger).error());                        \
        }                                                                                       \
    } while (0)
