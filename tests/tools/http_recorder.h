// A small HTTP server on loopback for the score-report tests: it listens on 127.0.0.1 on a port
// of the system's choosing, records the target of every GET it is sent ("/submitscore.php?..."),
// and answers "200 OK" with a short body, or, while held, answers nothing until released (a
// site that never answers), or, flooding, with a body that does not end. It runs on a thread of
// its own, started by the constructor and ended by the destructor, which closes every connection
// it still holds.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testtools {

class HttpRecorder {
  public:
    static constexpr const char* body = "recorded";

    explicit HttpRecorder(bool hold = false) : hold_(hold) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t len = sizeof a;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(listener_, 16) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            return;
        }
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }

    ~HttpRecorder() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int c : held_) close(c);
        if (listener_ >= 0) close(listener_);
    }

    int port() const { return port_; }
    std::string site() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Targets of the requests so far, in arrival order.
    std::vector<std::string> targets() {
        std::lock_guard<std::mutex> lock(mutex_);
        return targets_;
    }
    // Waits (a bounded while) until at least n requests have come; the targets then.
    std::vector<std::string> wait_for(std::size_t n, int ms = 10000) {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_.wait_for(lock, std::chrono::milliseconds(ms),
                          [&] { return targets_.size() >= n; });
        return targets_;
    }
    // A held server answers the requests it holds, and every later one at once.
    void release() { hold_ = false; }
    // Every later request is answered with a body without end: it goes on until the client
    // hangs up (or 64 MiB have gone out).
    void flood() { flood_ = true; }
    // The body bytes sent so far, and how many flooded answers have ended.
    std::size_t flooded() const { return flooded_; }
    int floods_ended() const { return floods_ended_; }

  private:
    void run() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                const int c = accept(listener_, nullptr, nullptr);
                if (c >= 0) serve(c);
            }
            if (!hold_) {
                for (int c : held_) answer(c);
                held_.clear();
            }
        }
    }

    void serve(int c) {
        std::string request;
        char buf[2048];
        // The request head, read for at most a second.
        for (int i = 0; i < 50 && request.find("\r\n\r\n") == std::string::npos; ++i) {
            pollfd p{c, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        const std::size_t sp1 = request.find(' ');
        const std::size_t sp2 = request.find(' ', sp1 + 1);
        if (sp1 != std::string::npos && sp2 != std::string::npos) {
            std::lock_guard<std::mutex> lock(mutex_);
            targets_.push_back(request.substr(sp1 + 1, sp2 - sp1 - 1));
        }
        arrived_.notify_all();
        if (hold_) {
            held_.push_back(c);
        } else if (flood_) {
            answer_without_end(c);
        } else {
            answer(c);
        }
    }

    void answer_without_end(int c) {
        const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        (void)!send(c, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string chunk(64 * 1024, 'x');
        while (!stop_ && flooded_ < (64u << 20)) {
            const ssize_t n = send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            flooded_ += static_cast<std::size_t>(n);
        }
        close(c);
        ++floods_ended_;
    }

    static void answer(int c) {
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " +
                                  std::to_string(std::string(body).size()) +
                                  "\r\nConnection: close\r\n\r\n" + body;
        (void)!send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(c);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> hold_;
    std::atomic<bool> flood_{false};
    std::atomic<std::size_t> flooded_{0};
    std::atomic<int> floods_ended_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<int> held_;  // used by the server's thread only
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> targets_;
};

}  // namespace testtools
