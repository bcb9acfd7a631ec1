// Raw sockets: UDP datagrams and TCP streams over IPv4, non-blocking, by handle. The handles
// are 0 to 63 and a new socket takes the lowest free one. Nothing is read from a socket except
// by the poll, which runs once per step (the world's networking stage) and turns everything
// that arrived into networking events, socket by socket in handle order.
//
// Addresses are dotted-quad texts; network_resolve turns a host name into one. Sends take
// dotted quads only, so a link's address and the "ip" of its replies are the same text.
#pragma once

#include <functional>
#include <string>

#include "runtime/instance.h"

namespace rt {

inline constexpr int network_socket_tcp = 0;
inline constexpr int network_socket_udp = 1;
inline constexpr int network_max_sockets = 64;

// Networking event kinds (NetworkEvent::type).
inline constexpr int network_type_connect = 1;         // incoming connection on a TCP server
inline constexpr int network_type_disconnect = 2;      // a TCP peer went away
inline constexpr int network_type_data = 3;            // bytes received
inline constexpr int network_type_non_blocking_connect = 4;  // result of a TCP connect

// network_set_config options.
inline constexpr int network_config_connect_timeout = 0;  // ms a blocking connect may take
inline constexpr int network_config_use_non_blocking_socket = 1;

// A UDP socket on a port the system chooses, or an unconnected TCP socket; negative on
// failure ("Cannot allocate any more sockets" when all 64 handles are taken).
int network_create_socket(int type);
// A UDP socket bound to the port on every local address; negative when the port is taken.
int network_create_socket_ext(int type, int port);
// A listening TCP socket; incoming connections become sockets of their own (connect events).
int network_create_server_raw(int type, int port, int max_clients);
// TCP connect to a dotted quad. Non-blocking (the default once network_set_config(1, 1)):
// 0 at once, and the outcome arrives as a non-blocking-connect event. Blocking: waits up to
// the connect timeout. Negative on an immediate failure.
int network_connect_raw(int socket, const std::string& ip, int port);
void network_set_config(int option, double value);
// One datagram of the first size bytes of the buffer (from offset 0); the bytes sent, or
// negative (-1 for a bad handle or buffer, an address that is no dotted quad, a full queue).
int network_send_udp_raw(int socket, const std::string& ip, int port, int buffer, int size);
// Datagrams to one address, each the first sizes[i] bytes of buffers[i], handed to the system
// a batch at a time and in order: how many of them it took from the front (it stops at the
// first it refuses or whose buffer is bad), or negative for a bad handle or address.
int network_send_udp_many(int socket, const std::string& ip, int port, const int* buffers,
                          const int* sizes, int count);
// Queues the bytes on a connected TCP socket in order; size, or negative when the socket is
// closed or its queue is over its cap. Whatever the system does not take at once goes out at
// the next polls, so a message is never cut by a short send.
int network_send_raw(int socket, int buffer, int size);
void network_destroy(int socket);
// A host name or dotted quad as dotted-quad text, or "" when it does not resolve (IPv4 only).
std::string network_resolve(const std::string& name);
// The local port a socket is bound to (the one the system picked for a socket made without a
// port), or -1 for a bad handle.
int network_local_port(int socket);

// The poll: every pending event of every socket goes to the sink, one at a time. The received
// buffer lives only during the call; events of a socket destroyed by an earlier event of the
// same poll are dropped. The world's networking stage calls this with dispatch_networking.
// A poll reads datagrams for a bounded time; network_backlog is true when the last one stopped
// with datagrams perhaps still waiting (a flood, or this program held up): the next poll reads
// them, so nothing is lost unless a socket overflows (network_datagrams_dropped).
void network_poll(const std::function<void(const NetworkEvent&)>& sink);
bool network_backlog();
// Datagrams the system dropped on our datagram sockets since start, for want of room in a
// socket's queue (a flood, or this program held up too long): counted by the polls, when they
// read the first datagram that came after the dropped ones.
long long network_datagrams_dropped();
// Bytes the sends have handed to the system since start (datagrams and stream bytes), for
// benchmarks.
long long network_bytes_sent();
// Sockets open now, for leak tests.
int network_socket_count();
// Closes every socket (game restart, and tests).
void network_destroy_all();

}  // namespace rt
