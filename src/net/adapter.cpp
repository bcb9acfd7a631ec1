/*
 * Opens, feeds and closes sockets for the link layer. Each call that differs by transport reads
 * g_dp_use_tcp afresh, so the flag must not change while a socket is open. Host and join return a
 * socket id that the caller keeps, passes to the sends and finally hands to a destroy. Sends retry
 * in a tight loop without sleeping, so a refusing socket holds up the caller.
 */
#include "net/adapter.h"

#include <cmath>

#include "lockstep/globals.h"
#include "runtime/network.h"

namespace {

// A send the socket refuses is tried again at once this many times: a full system queue
// drains while we try, and a send that cannot succeed costs no more than this.
constexpr int kSendAttempts = 1024;

int port_number(double port) {
    // The negated test also refuses NaN, which fails every comparison, and the range keeps the
    // cast defined: 7777.9 gives 7777, 65536 gives -1.
    if (!(port >= 0) || port > 65535) return -1;
    return static_cast<int>(std::trunc(port));
}

}  // namespace

std::optional<int> dp_net_platformadapter_host(dp_net_platformadapter&, int port,
                                               int max_clients) {
    // max_clients limits only the TCP server.
    const int s = g_dp_use_tcp
                      ? rt::network_create_server_raw(rt::network_socket_tcp, port, max_clients)
                      : rt::network_create_socket_ext(rt::network_socket_udp, port);
    if (s < 0) return std::nullopt;
    return s;
}

std::optional<int> dp_net_platformadapter_join(dp_net_platformadapter&, const std::string& url,
                                               int port) {
    if (!g_dp_use_tcp) {
        const int s = rt::network_create_socket(rt::network_socket_udp);
        if (s < 0) return std::nullopt;
        return s;
    }
    const int s = rt::network_create_socket(rt::network_socket_tcp);
    if (s < 0) return std::nullopt;
    // Must come before the connect, which would otherwise hold the caller until the attempt ended.
    rt::network_set_config(rt::network_config_use_non_blocking_socket, 1);
    if (rt::network_connect_raw(s, url, port) < 0) {
        // The caller never learns this id, so the socket has to be closed here.
        rt::network_destroy(s);
        return std::nullopt;
    }
    return s;
}

bool dp_net_platformadapter_send(dp_net_platformadapter&, int socket, const std::string& url,
                                 double port, int buffer, int size) {
    for (int i = 0; i < kSendAttempts; ++i) {
        const int sent = g_dp_use_tcp
                             ? rt::network_send_raw(socket, buffer, size)
                             : rt::network_send_udp_raw(socket, url, port_number(port), buffer, size);
        if (sent >= size) return true;
    }
    return false;
}

int dp_net_platformadapter_send_many(dp_net_platformadapter& adapter, int socket,
                                     const std::string& url, double port, const int* buffers,
                                     const int* sizes, int count) {
    if (g_dp_use_tcp) {
        int done = 0;
        // Each buffer gets its own full set of tries here, unlike the UDP burst below.
        while (done < count &&
               dp_net_platformadapter_send(adapter, socket, url, port, buffers[done], sizes[done])) {
            ++done;
        }
        return done;
    }
    // As one send does: what the socket refuses is tried again at once, the attempts counted
    // over the whole burst.
    int done = 0;
    // If 6 of 10 go at first, the next try starts at index 6 with 4 left. A result of 0 just uses
    // up a try.
    for (int i = 0; i < kSendAttempts && done < count; ++i) {
        const int went = rt::network_send_udp_many(socket, url, port_number(port), buffers + done,
                                                   sizes + done, count - done);
        if (went < 0) break;
        done += went;
    }
    return done;
}

void dp_net_platformadapter_destroy(dp_net_platformadapter&, int socket) {
    rt::network_destroy(socket);
}

void dp_net_platformadapter_destroyServer(dp_net_platformadapter& adapter, int socket) {
    dp_net_platformadapter_destroy(adapter, socket);
}

void dp_net_platformadapter_destroySocket(dp_net_platformadapter& adapter, int socket) {
    dp_net_platformadapter_destroy(adapter, socket);
}

// Empty because no send stays pending here between calls.
void dp_net_platformadapter_update(dp_net_platformadapter&) {}
