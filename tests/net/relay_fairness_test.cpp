// The lossy relay between the machines of a match serves every machine's face in turn: when it
// falls behind (a busy test machine), a flood on one socket must not leave a machine behind a
// later face hearing nothing, which its match would take for a machine that went silent.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <ctime>
#include <string>

#include "child_process.h"

#ifdef FIREPIT_RELAY

namespace {

// A UDP socket on loopback that notes when the system received each datagram.
class Endpoint {
  public:
    Endpoint() {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = at(0);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    }
    ~Endpoint() { close(fd_); }
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    static sockaddr_in at(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        return a;
    }
    int port() const { return port_; }
    void send(int port, const std::string& text) const {
        const sockaddr_in to = at(port);
        sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // The next datagram within `ms`: its text, the port it came from and when it was received
    // (ns); an empty text when none came.
    struct Got {
        std::string text;
        int from = 0;
        long long ns = 0;
    };
    Got receive(int ms) const {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return {};
        char data[256];
        char control[256];
        iovec v{data, sizeof data};
        sockaddr_in from{};
        msghdr m{};
        m.msg_name = &from;
        m.msg_namelen = sizeof from;
        m.msg_iov = &v;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(fd_, &m, 0);
        if (n < 0) return {};
        Got g{std::string(data, static_cast<std::size_t>(n)), ntohs(from.sin_port), 0};
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec t{};
                std::memcpy(&t, CMSG_DATA(c), sizeof t);
                g.ns = t.tv_sec * 1000000000LL + t.tv_nsec;
            }
        }
        return g;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(Relay, AFloodOnOneFaceLeavesTheOtherFacesServed) {
    Endpoint host, flooder, quiet;
    testproc::Child relay(FIREPIT_RELAY, {"--listen", "0", "--target",
                                          "127.0.0.1:" + std::to_string(host.port()), "--nat",
                                          "--seconds", "30"});
    const std::optional<std::string> line = relay.out.next(10000);
    ASSERT_TRUE(line);
    const int listen = std::atoi(line->c_str());
    ASSERT_GT(listen, 0);
    // Each machine's first datagram gives it its face; the host sees it come from there.
    flooder.send(listen, "hello");
    const int flooder_face = host.receive(10000).from;
    quiet.send(listen, "hello");
    const int quiet_face = host.receive(10000).from;
    ASSERT_GT(flooder_face, 0);
    ASSERT_GT(quiet_face, 0);

    // While the relay is held up, the flooder's datagrams queue on the listening port, the
    // first socket it polls, and one for the quiet machine on that machine's face, the last.
    constexpr int kFlood = 150;
    ASSERT_EQ(kill(relay.pid(), SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(relay.pid(), &status, WUNTRACED), relay.pid());
    for (int i = 0; i < kFlood; ++i) flooder.send(listen, "flood " + std::to_string(i));
    host.send(quiet_face, "to the quiet one");
    ASSERT_EQ(kill(relay.pid(), SIGCONT), 0);

    const Endpoint::Got got = quiet.receive(10000);
    ASSERT_EQ(got.text, "to the quiet one");
    // The system's receive times tell the order the relay sent them in, however slowly this
    // test reads: the quiet machine's datagram went out among the first of the flood.
    int before = 0;
    for (int i = 0; i < kFlood; ++i) {
        const Endpoint::Got f = host.receive(10000);
        ASSERT_EQ(f.text, "flood " + std::to_string(i));
        if (f.ns < got.ns) ++before;
    }
    EXPECT_LT(before, kFlood / 2);
    relay.kill();
}

}  // namespace

#endif
