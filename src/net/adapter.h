// The socket adapter: the link layer's only door to the runtime's sockets. g_dp_use_tcp picks
// the transport: UDP datagrams (the game's choice) or TCP streams.
#pragma once

#include <optional>
#include <string>

#include "lockstep/records.h"

// A clients' limit a listening stream socket is opened with.
inline constexpr int dp_net_max_clients = 32;

// UDP: a socket bound to the port. TCP: a listening server. None when the port is taken.
std::optional<int> dp_net_platformadapter_host(dp_net_platformadapter& adapter, int port,
                                               int max_clients = dp_net_max_clients);
// UDP: a fresh socket on a port the system picks (url and port are the link's business).
// TCP: a socket with a non-blocking connect under way; its outcome comes as a connect event.
// None when no socket could be had or the connect failed at once.
std::optional<int> dp_net_platformadapter_join(dp_net_platformadapter& adapter,
                                               const std::string& url, int port);
// Tries the send until the socket takes every byte, at most a bounded number of times.
bool dp_net_platformadapter_send(dp_net_platformadapter& adapter, int socket,
                                 const std::string& url, double port, int buffer, int size);
// Several sends to one endpoint, in order, in as few system calls as the transport allows: how
// many went, from the front; the first that fails after the bounded tries ends the burst.
int dp_net_platformadapter_send_many(dp_net_platformadapter& adapter, int socket,
                                     const std::string& url, double port, const int* buffers,
                                     const int* sizes, int count);
void dp_net_platformadapter_destroy(dp_net_platformadapter& adapter, int socket);
void dp_net_platformadapter_destroyServer(dp_net_platformadapter& adapter, int socket);
void dp_net_platformadapter_destroySocket(dp_net_platformadapter& adapter, int socket);
void dp_net_platformadapter_update(dp_net_platformadapter& adapter);
