// A machine of a match with its library started and no sockets: links are records the test
// makes, and messages reach the handlers straight from a buffer, as the link layer delivers
// them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lockstep/globals.h"
#include "lockstep/setup.h"
#include "net/dispatch.h"
#include "net/frame.h"
#include "net/link_io.h"
#include "net/match.h"
#include "net/net.h"
#include "runtime/buffer.h"
#include "runtime/debug.h"

namespace nettest {

// The messages a link was sent and still keeps (those its socket has not taken yet first),
// each without its frame's header and check.
inline std::vector<std::vector<std::uint8_t>> unsent(const dp_link& link) {
    std::vector<std::vector<std::uint8_t>> out;
    for (const dp_link_relpacket& f : link.retry) {
        const std::uint8_t* d = rt::buffer_data(*f.buffer);
        out.emplace_back(d + 11, d + f.size - 4);
    }
    for (const dp_link_relpacket& f : link.sent) {
        const std::uint8_t* d = rt::buffer_data(*f.buffer);
        out.emplace_back(d + 11, d + f.size - 4);
    }
    return out;
}

// A trip-time probe arrives on the link as data frame q, through the link layer as the other
// end's datagram would.
inline void hear_probe_frame(const dp_link_ref& link, std::int64_t q) {
    const int b = rt::buffer_create(5, rt::buffer_grow);
    rt::buffer_write(b, rt::buffer_u8, 242);
    rt::buffer_write(b, rt::buffer_s32, 0);
    const int frame = dp_frame_make(q, b, 0, 5, false);
    rt::buffer_seek(frame, rt::buffer_seek_start, 0);
    dp_link_handle(link, frame, rt::buffer_get_size(frame));
    rt::buffer_delete(frame);
    rt::buffer_delete(b);
}

class NetMachine : public ::testing::Test {
  protected:
    void SetUp() override {
        dp_net_install();
        dp_setup();
        rt::debug_set_sink([this](std::string_view line) { lines.emplace_back(line); });
    }
    void TearDown() override {
        dp_reset();
        rt::debug_set_sink(nullptr);
    }

    // This machine hosts a lobby of four slots (its player in slot 0) and has admitted the
    // machines of these uids, each with a link in the current list.
    void host_with(const std::vector<double>& uids) {
        ASSERT_TRUE(dp_host(-1));
        g_dp_net_is_online = true;
        for (double uid : uids) links.push_back(add_link(uid));
    }
    // This machine joined: its uid, the server's link (uid 1) first in the current list.
    void client_of(double local_uid, const std::vector<double>& peers = {}) {
        dp_reset();
        g_dp_net_is_online = true;
        g_dp_local_uid = local_uid;
        g_dp_lobby_isActive = true;
        g_dp_player_list.assign(4, nullptr);
        g_dp_net_server_link = add_link(1);
        links.push_back(g_dp_net_server_link);
        for (double uid : peers) links.push_back(add_link(uid));
    }
    static dp_link_ref add_link(double uid) {
        const dp_link_ref l = dp_link_create(std::nullopt, "127.0.0.1", 7000 + uid);
        l->uid = uid;
        g_dp_net_current_list.push_back(l);
        return l;
    }
    static void occupy(double slot, double uid) {
        const dp_player_ref p = dp_player_create();
        p->uid = uid;
        g_dp_player_list[static_cast<size_t>(slot)] = p;
    }

    // The message in g_dp_out (as a writer left it), delivered from `link`.
    static void deliver(const dp_link_ref& link) {
        deliver(link, g_dp_out, rt::buffer_tell(g_dp_out));
    }
    static void deliver(const dp_link_ref& link, int buffer, int size) {
        rt::buffer_seek(buffer, rt::buffer_seek_start, 0);
        dp_net_current_handle(link, buffer, size);
    }
    static void deliver(const dp_link_ref& link, const std::vector<std::uint8_t>& bytes) {
        const int b = rt::buffer_create(static_cast<int>(bytes.size()) + 16);
        rt::buffer_write_bytes(b, bytes.data(), static_cast<int>(bytes.size()));
        deliver(link, b, static_cast<int>(bytes.size()));
        rt::buffer_delete(b);
    }
    static std::vector<std::uint8_t> out_bytes() {
        const std::uint8_t* d = rt::buffer_data(g_dp_out);
        return {d, d + rt::buffer_tell(g_dp_out)};
    }

    bool saw(std::string_view line) const {
        for (const std::string& l : lines) {
            if (l == line) return true;
        }
        return false;
    }

    std::vector<dp_link_ref> links;
    std::vector<std::string> lines;
};

}  // namespace nettest
