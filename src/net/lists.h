// The library's two lists of links: the current links (on the server one per admitted client;
// on a client its server link and one link per peer it talks to directly) and the stream links
// waiting for admission (over datagrams it stays empty).
#pragma once

#include <vector>

#include "net/link.h"

inline std::vector<dp_link_ref> g_dp_net_current_list;
inline std::vector<dp_link_ref> g_dp_net_queue_list;
