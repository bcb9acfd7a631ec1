// A stand-in link layer for the core's tests: links are plain records, and every call the
// core makes into the layer is written to a log, with the bytes it sends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lockstep/globals.h"
#include "lockstep/net_hooks.h"
#include "lockstep/player.h"
#include "runtime/buffer.h"

// Answers the core's link hooks from one shared list of link records, so a test can set a link's
// state and read back what the core did to it. install() empties the list and the log before it
// sets the hooks, so links have to be added after it. Sends, destroys, removals and slot releases
// append text to the log in call order, while lookups and state reads leave no entry.
struct dp_link {
    double uid = -1;
    dp_link_times times{-1, 0, 0};
    bool connecting = false;
    bool destroyed = false;
};

namespace fake {

inline std::vector<std::shared_ptr<dp_link>> links;
inline std::vector<std::string> log;

// Gives decimal values split by single spaces, so bytes 1 and 255 become "1 255" and a size of 0
// gives an empty string.
inline std::string bytes(int buffer, int size) {
    std::string s;
    for (int i = 0; i < size; ++i) {
        if (i) s += ' ';
        s += std::to_string(static_cast<int>(rt::buffer_peek(buffer, i, rt::buffer_u8)));
    }
    return s;
}

inline std::string uid(double u) {
    return std::to_string(static_cast<long long>(u));
}

inline std::shared_ptr<dp_link> add_link(double u) {
    auto l = std::make_shared<dp_link>();
    l->uid = u;
    links.push_back(l);
    return l;
}

inline void install() {
    links.clear();
    log.clear();
    dp_net_hooks& h = g_dp_net_hooks;
    h.dp_net_current_send = [](int buffer, int size) {
        log.push_back("all: " + bytes(buffer, size));
        return static_cast<int>(links.size());
    };
    h.dp_link_list_findUID = [](double u) -> std::shared_ptr<dp_link> {
        for (const auto& l : links) {
            if (l->uid == u) return l;
        }
        return nullptr;
    };
    h.dp_link_send = [](const std::shared_ptr<dp_link>& l, int buffer, int size) {
        log.push_back("to " + uid(l->uid) + ": " + bytes(buffer, size));
        return true;
    };
    // Only marks and logs: the record stays in links, and can still be found by uid, until
    // dp_link_list_remove takes it out.
    h.dp_link_destroy = [](const std::shared_ptr<dp_link>& l, bool notify) {
        l->destroyed = true;
        log.push_back("destroy " + uid(l->uid) + (notify ? " notify" : ""));
    };
    h.dp_link_list_remove = [](const std::shared_ptr<dp_link>& l) {
        links.erase(std::remove(links.begin(), links.end(), l), links.end());
        log.push_back("remove " + uid(l->uid));
    };
    h.dp_link_get_times = [](const dp_link& l) { return l.times; };
    h.dp_link_get_connecting = [](const dp_link& l) { return l.connecting; };
    h.dp_lobby_slot_release = [](int slot) {
        log.push_back("release " + std::to_string(slot));
        if (dp_player_ref p = dp_player_at(slot)) {
            dp_player_destroy(*p);
            // The entry is nulled, not erased, so the slots after it keep their numbers.
            g_dp_player_list[static_cast<size_t>(slot)] = nullptr;
        }
    };
}

}  // namespace fake
