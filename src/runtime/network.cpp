#include "runtime/network.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "runtime/buffer.h"
#include "runtime/debug.h"
#include "runtime/world.h"

namespace rt {

namespace {

// The largest datagram UDP carries; a stream read takes at most this much at once.
constexpr int kReceiveBytes = 65536;
// The system's receive queue per socket: room for a burst of a few hundred full frames.
constexpr int kSystemReceiveQueue = 1 << 20;
// Bytes a TCP socket may hold unsent before a send is refused: a peer that stops reading
// must not make us buffer without end.
constexpr std::size_t kStreamQueueCap = std::size_t(4) << 20;
// Datagrams read from one socket in one poll; the rest wait for the next step, so a flood on
// one socket cannot hold the step for ever.
constexpr int kDatagramsPerPoll = 4096;
// Nor in time: a poll stops reading datagrams after this long, so a flood never makes a step
// (and the frame it plays) late; what is left waits in the sockets for the next poll.
// Each socket is read for at least this many, so a flood on one never starves the others.
constexpr auto kPollBudget = std::chrono::milliseconds(2);
constexpr int kDatagramsEachSocket = 64;
// Datagrams read or sent in one system call.
constexpr unsigned kBatch = 64;

enum class Kind { none, udp, tcp_unconnected, tcp_connecting, tcp_connected, tcp_server, tcp_closed };

struct Socket {
    int fd = -1;
    Kind kind = Kind::none;
    unsigned generation = 0;  // tells a reused handle from the socket an event was read for
    int max_clients = 0;
    int clients = 0;
    int server = -1;  // for an accepted connection: the listening socket's handle
    std::string ip;   // TCP: the other end
    int port = 0;
    std::deque<std::uint8_t> out;  // TCP bytes not yet taken by the system
    // UDP: the last address a datagram came from and its text, and the last address sent to,
    // so the text is made or read again only when the other end changes.
    sockaddr_in heard{};
    std::string heard_text;
    std::string sent_ip;
    int sent_port = -1;
    sockaddr_in sent_to{};
    // UDP: the system's count of datagrams it dropped on the socket, as the last one read said.
    std::uint32_t drops = 0;
};

std::array<Socket, network_max_sockets> g_sockets;
unsigned g_generation = 0;
// When the running poll stops reading datagrams, and whether the last one stopped with some
// still waiting.
std::chrono::steady_clock::time_point g_poll_deadline;
bool g_backlog = false;
long long g_dropped = 0;
bool g_non_blocking = false;
double g_connect_timeout_ms = 4000;
bool g_restart_registered = false;

Socket* get(int s) {
    if (s < 0 || s >= network_max_sockets || g_sockets[s].kind == Kind::none) return nullptr;
    return &g_sockets[s];
}

void set_non_blocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

bool parse_ip(const std::string& ip, int port, sockaddr_in& out) {
    if (port < 0 || port > 65535) return false;
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<std::uint16_t>(port));
    return inet_pton(AF_INET, ip.c_str(), &out.sin_addr) == 1;
}

std::string ip_text(const sockaddr_in& a) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return text;
}

// The text of the address a datagram came from, made once per other end.
const std::string& heard_from(Socket& s, const sockaddr_in& from) {
    if (s.heard_text.empty() || from.sin_addr.s_addr != s.heard.sin_addr.s_addr) {
        s.heard = from;
        s.heard_text = ip_text(from);
    }
    return s.heard_text;
}

// The address of a dotted quad and port, read once per other end.
bool send_address(Socket& s, const std::string& ip, int port, sockaddr_in& out) {
    if (port != s.sent_port || ip != s.sent_ip) {
        if (!parse_ip(ip, port, s.sent_to)) {
            s.sent_port = -1;
            s.sent_ip.clear();
            return false;
        }
        s.sent_ip = ip;
        s.sent_port = port;
    }
    out = s.sent_to;
    return true;
}

// The lowest free handle for fd, or -1 (fd closed) when every handle is taken.
int take_handle(int fd, Kind kind) {
    for (int s = 0; s < network_max_sockets; ++s) {
        if (g_sockets[s].kind != Kind::none) continue;
        g_sockets[s] = Socket{};
        g_sockets[s].fd = fd;
        g_sockets[s].kind = kind;
        g_sockets[s].generation = ++g_generation;
        if (!g_restart_registered) {
            g_restart_registered = true;
            on_game_restart(network_destroy_all);
        }
        // The poll runs in the world's networking stage once any socket exists.
        world_set_network_stage([] { network_poll(dispatch_networking); });
        return s;
    }
    close(fd);
    show_error("Cannot allocate any more sockets", false);
    return -1;
}

int open_udp(int port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    const int queue = kSystemReceiveQueue;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &queue, sizeof queue);
    // Each datagram read tells how many the system has dropped on the socket so far.
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &one, sizeof one);
    set_non_blocking(fd);
    return take_handle(fd, Kind::udp);
}

// Hands the system as much of the socket's queue as it takes now; false when the connection
// failed.
bool flush(Socket& s) {
    std::uint8_t chunk[kReceiveBytes];
    while (!s.out.empty()) {
        const std::size_t n = std::min(s.out.size(), sizeof chunk);
        std::copy(s.out.begin(), s.out.begin() + static_cast<std::ptrdiff_t>(n), chunk);
        const ssize_t sent = send(s.fd, chunk, n, MSG_NOSIGNAL);
        if (sent < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        s.out.erase(s.out.begin(), s.out.begin() + sent);
    }
    return true;
}

void close_socket(int h) {
    Socket& s = g_sockets[h];
    if (s.kind == Kind::none) return;
    if (s.fd >= 0) close(s.fd);
    if (Socket* server = get(s.server)) --server->clients;
    s = Socket{};
}

NetworkEvent event_for(int type, int id, const Socket& s) {
    NetworkEvent e;
    e.type = type;
    e.id = id;
    e.socket = id;
    e.ip = s.ip;
    e.port = s.port;
    return e;
}

// Delivers one event; false when the socket it was read for is gone afterwards.
bool deliver(const std::function<void(const NetworkEvent&)>& sink, const NetworkEvent& e, int h,
             unsigned generation) {
    sink(e);
    return g_sockets[h].kind != Kind::none && g_sockets[h].generation == generation;
}

// A data event with the bytes in a buffer that lives only during the event.
bool deliver_bytes(const std::function<void(const NetworkEvent&)>& sink, NetworkEvent e,
                   const std::uint8_t* data, int size, unsigned generation) {
    e.size = size;
    e.buffer = buffer_create_from(data, size);
    const bool alive = deliver(sink, e, e.id, generation);
    buffer_delete(e.buffer);
    return alive;
}

// The system's count of datagrams dropped on the socket, as a datagram read carries it; the
// ones dropped since the last such count are added to the total.
void count_drops(Socket& s, msghdr& m) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SO_RXQ_OVFL) continue;
        std::uint32_t drops = 0;
        std::memcpy(&drops, CMSG_DATA(c), sizeof drops);
        g_dropped += static_cast<std::uint32_t>(drops - s.drops);  // the count wraps
        s.drops = drops;
    }
}

void poll_udp(int h, const std::function<void(const NetworkEvent&)>& sink) {
    static std::uint8_t data[kBatch][kReceiveBytes];
    static sockaddr_in from[kBatch];
    static iovec iov[kBatch];
    static mmsghdr msgs[kBatch];
    alignas(cmsghdr) static std::uint8_t control[kBatch][CMSG_SPACE(sizeof(std::uint32_t))];
    const unsigned generation = g_sockets[h].generation;
    for (int n = 0;;) {
        if (n >= kDatagramsPerPoll ||
            (n >= kDatagramsEachSocket && std::chrono::steady_clock::now() >= g_poll_deadline)) {
            g_backlog = true;  // perhaps: the next poll finds out
            return;
        }
        const unsigned want = std::min<unsigned>(kBatch, static_cast<unsigned>(kDatagramsPerPoll - n));
        for (unsigned i = 0; i < want; ++i) {
            iov[i] = {data[i], sizeof data[i]};
            msgs[i] = {};
            msgs[i].msg_hdr.msg_name = &from[i];
            msgs[i].msg_hdr.msg_namelen = sizeof from[i];
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
            msgs[i].msg_hdr.msg_control = control[i];
            msgs[i].msg_hdr.msg_controllen = sizeof control[i];
        }
        const int got = recvmmsg(g_sockets[h].fd, msgs, want, MSG_DONTWAIT, nullptr);
        if (got <= 0) return;  // nothing more (or an error the next datagram may not have)
        for (int i = 0; i < got; ++i) count_drops(g_sockets[h], msgs[i].msg_hdr);
        for (int i = 0; i < got; ++i) {
            NetworkEvent e = event_for(network_type_data, h, g_sockets[h]);
            e.ip = heard_from(g_sockets[h], from[i]);
            e.port = ntohs(from[i].sin_port);
            if (!deliver_bytes(sink, e, data[i], static_cast<int>(msgs[i].msg_len), generation)) return;
        }
        n += got;
        if (static_cast<unsigned>(got) < want) return;
    }
}

void poll_connecting(int h, const std::function<void(const NetworkEvent&)>& sink) {
    Socket& s = g_sockets[h];
    pollfd p{s.fd, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0) return;
    int error = 0;
    socklen_t len = sizeof error;
    getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &error, &len);
    NetworkEvent e = event_for(network_type_non_blocking_connect, h, s);
    e.succeeded = error == 0;
    s.kind = error == 0 ? Kind::tcp_connected : Kind::tcp_closed;
    sink(e);
}

void poll_server(int h, const std::function<void(const NetworkEvent&)>& sink) {
    const unsigned generation = g_sockets[h].generation;
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const int fd = accept(g_sockets[h].fd, reinterpret_cast<sockaddr*>(&from), &len);
        if (fd < 0) return;
        if (g_sockets[h].clients >= g_sockets[h].max_clients) {
            close(fd);
            continue;
        }
        set_non_blocking(fd);
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const int c = take_handle(fd, Kind::tcp_connected);
        if (c < 0) continue;
        g_sockets[c].ip = ip_text(from);
        g_sockets[c].port = ntohs(from.sin_port);
        g_sockets[c].server = h;
        ++g_sockets[h].clients;
        NetworkEvent e = event_for(network_type_connect, h, g_sockets[c]);
        e.socket = c;
        if (!deliver(sink, e, h, generation)) return;
    }
}

void poll_stream(int h, const std::function<void(const NetworkEvent&)>& sink) {
    static std::uint8_t data[kReceiveBytes];
    const unsigned generation = g_sockets[h].generation;
    if (!flush(g_sockets[h])) g_sockets[h].out.clear();
    for (int n = 0; n < kDatagramsPerPoll; ++n) {
        const ssize_t got = recv(g_sockets[h].fd, data, sizeof data, 0);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (got <= 0) {
            g_sockets[h].kind = Kind::tcp_closed;
            g_sockets[h].out.clear();
            deliver(sink, event_for(network_type_disconnect, h, g_sockets[h]), h, generation);
            return;
        }
        const NetworkEvent e = event_for(network_type_data, h, g_sockets[h]);
        if (!deliver_bytes(sink, e, data, static_cast<int>(got), generation)) return;
    }
}

}  // namespace

int network_create_socket(int type) {
    if (type == network_socket_udp) return open_udp(0);
    if (type != network_socket_tcp) return -1;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    set_non_blocking(fd);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return take_handle(fd, Kind::tcp_unconnected);
}

int network_create_socket_ext(int type, int port) {
    if (type != network_socket_udp || port < 0 || port > 65535) return -1;
    return open_udp(port);
}

int network_create_server_raw(int type, int port, int max_clients) {
    if (type != network_socket_tcp || port < 0 || port > 65535) return -1;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    set_non_blocking(fd);
    const int h = take_handle(fd, Kind::tcp_server);
    if (h >= 0) g_sockets[h].max_clients = max_clients;
    return h;
}

int network_connect_raw(int socket, const std::string& ip, int port) {
    Socket* s = get(socket);
    sockaddr_in a{};
    if (!s || s->kind != Kind::tcp_unconnected || !parse_ip(ip, port, a)) return -1;
    s->ip = ip;
    s->port = port;
    if (connect(s->fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
        // Loopback can connect at once; the event still comes from the poll, as promised.
        s->kind = Kind::tcp_connecting;
    } else if (errno == EINPROGRESS) {
        s->kind = Kind::tcp_connecting;
    } else {
        return -1;
    }
    if (g_non_blocking) return 0;
    pollfd p{s->fd, POLLOUT, 0};
    int error = 0;
    socklen_t len = sizeof error;
    if (::poll(&p, 1, static_cast<int>(g_connect_timeout_ms)) <= 0 ||
        getsockopt(s->fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
        s->kind = Kind::tcp_closed;
        return -1;
    }
    s->kind = Kind::tcp_connected;
    return 0;
}

void network_set_config(int option, double value) {
    if (option == network_config_use_non_blocking_socket) g_non_blocking = value > 0.5;
    if (option == network_config_connect_timeout && value >= 0) g_connect_timeout_ms = value;
}

namespace {
long long g_bytes_sent = 0;
}  // namespace

int network_send_udp_raw(int socket, const std::string& ip, int port, int buffer, int size) {
    Socket* s = get(socket);
    const std::uint8_t* data = buffer_data(buffer);
    sockaddr_in a{};
    if (!s || s->kind != Kind::udp || !data || size < 0 || size > buffer_get_size(buffer) ||
        !send_address(*s, ip, port, a)) {
        return -1;
    }
    const ssize_t sent = sendto(s->fd, data, static_cast<std::size_t>(size), 0,
                                reinterpret_cast<const sockaddr*>(&a), sizeof a);
    if (sent > 0) g_bytes_sent += sent;
    return sent < 0 ? -1 : static_cast<int>(sent);
}

int network_send_udp_many(int socket, const std::string& ip, int port, const int* buffers,
                          const int* sizes, int count) {
    Socket* s = get(socket);
    sockaddr_in a{};
    if (!s || s->kind != Kind::udp || count < 0 || !send_address(*s, ip, port, a)) return -1;
    iovec iov[kBatch];
    mmsghdr msgs[kBatch];
    int done = 0;
    while (done < count) {
        unsigned n = 0;
        for (; n < kBatch && done + static_cast<int>(n) < count; ++n) {
            const int b = buffers[done + static_cast<int>(n)];
            const int size = sizes[done + static_cast<int>(n)];
            const std::uint8_t* data = buffer_data(b);
            if (!data || size < 0 || size > buffer_get_size(b)) break;
            iov[n] = {const_cast<std::uint8_t*>(data), static_cast<std::size_t>(size)};
            msgs[n] = {};
            msgs[n].msg_hdr.msg_name = &a;
            msgs[n].msg_hdr.msg_namelen = sizeof a;
            msgs[n].msg_hdr.msg_iov = &iov[n];
            msgs[n].msg_hdr.msg_iovlen = 1;
        }
        if (n == 0) break;  // a bad buffer: it and what follows are not sent
        const int went = sendmmsg(s->fd, msgs, n, 0);
        if (went <= 0) break;
        for (int i = 0; i < went; ++i) g_bytes_sent += msgs[i].msg_len;
        done += went;
        if (static_cast<unsigned>(went) < n) break;
    }
    return done;
}

long long network_bytes_sent() {
    return g_bytes_sent;
}

int network_send_raw(int socket, int buffer, int size) {
    Socket* s = get(socket);
    const std::uint8_t* data = buffer_data(buffer);
    if (!s || !data || size < 0 || size > buffer_get_size(buffer)) return -1;
    if (s->kind != Kind::tcp_connected && s->kind != Kind::tcp_connecting) return -1;
    if (s->out.size() + static_cast<std::size_t>(size) > kStreamQueueCap) return -1;
    s->out.insert(s->out.end(), data, data + size);
    g_bytes_sent += size;
    if (s->kind == Kind::tcp_connected && !flush(*s)) {
        s->out.clear();
        return -1;
    }
    return size;
}

void network_destroy(int socket) {
    if (get(socket)) close_socket(socket);
}

int network_local_port(int socket) {
    Socket* s = get(socket);
    if (!s) return -1;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (getsockname(s->fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
    return ntohs(a.sin_port);
}

std::string network_resolve(const std::string& name) {
    sockaddr_in a{};
    if (parse_ip(name, 0, a)) return ip_text(a);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (name.empty() || getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) {
        return "";
    }
    const std::string text = ip_text(*reinterpret_cast<const sockaddr_in*>(found->ai_addr));
    freeaddrinfo(found);
    return text;
}

void network_poll(const std::function<void(const NetworkEvent&)>& sink) {
    g_poll_deadline = std::chrono::steady_clock::now() + kPollBudget;
    g_backlog = false;
    for (int h = 0; h < network_max_sockets; ++h) {
        switch (g_sockets[h].kind) {
            case Kind::udp: poll_udp(h, sink); break;
            case Kind::tcp_connecting: {
                const unsigned generation = g_sockets[h].generation;
                poll_connecting(h, sink);
                // Bytes queued while connecting go out, and replies are read, at once.
                if (g_sockets[h].generation == generation &&
                    g_sockets[h].kind == Kind::tcp_connected) {
                    poll_stream(h, sink);
                }
                break;
            }
            case Kind::tcp_server: poll_server(h, sink); break;
            case Kind::tcp_connected: poll_stream(h, sink); break;
            default: break;
        }
    }
}

bool network_backlog() {
    return g_backlog;
}

long long network_datagrams_dropped() {
    return g_dropped;
}

int network_socket_count() {
    int n = 0;
    for (const Socket& s : g_sockets) n += s.kind != Kind::none ? 1 : 0;
    return n;
}

void network_destroy_all() {
    for (int h = 0; h < network_max_sockets; ++h) close_socket(h);
}

}  // namespace rt
