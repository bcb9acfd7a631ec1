/*
 * Finds links in a list by endpoint or uid, the first match winning and null entries skipped; the
 * getters look a uid up in the current list alone.
 */
#include <algorithm>

#include "lockstep/globals.h"
#include "net/link.h"
#include "net/lists.h"
#include "runtime/real.h"

bool dp_link_is(const dp_link& link, std::optional<int> socket, const std::string& url,
                double port) {
    // Over TCP the socket alone decides, and two absent sockets compare equal; otherwise the
    // socket is ignored.
    if (g_dp_use_tcp) return link.socket == socket;
    return link.url == url && rt::eq(link.port, port);
}

dp_link_ref dp_link_list_find(const std::vector<dp_link_ref>& list, std::optional<int> socket,
                              const std::string& url, double port) {
    for (const dp_link_ref& l : list) {
        if (l && dp_link_is(*l, socket, url, port)) return l;
    }
    return nullptr;
}

dp_link_ref dp_link_list_findUID(const std::vector<dp_link_ref>& list, double uid) {
    for (const dp_link_ref& l : list) {
        if (l && rt::eq(l->uid, uid)) return l;
    }
    return nullptr;
}

void dp_link_list_remove(std::vector<dp_link_ref>& list, const dp_link_ref& link) {
    // Compares the pointers, not the endpoints, and erases the first match only; the erase
    // invalidates a caller's iterators from there on.
    const auto it = std::find(list.begin(), list.end(), link);
    if (it != list.end()) list.erase(it);
}

std::optional<std::string> dp_link_get_alias(double uid) {
    const dp_link_ref l = dp_link_list_findUID(g_dp_net_current_list, uid);
    if (!l) return std::nullopt;
    return l->alias;
}

double dp_link_get_port(double uid) {
    const dp_link_ref l = dp_link_list_findUID(g_dp_net_current_list, uid);
    // An unknown uid gives 0, which a caller can't tell from a link whose port is 0.
    return l ? l->port : 0;
}

std::string dp_link_get_url(double uid) {
    const dp_link_ref l = dp_link_list_findUID(g_dp_net_current_list, uid);
    return l ? l->url : "";
}
