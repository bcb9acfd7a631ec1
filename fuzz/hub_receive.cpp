// Random hub messages into the hub client, mixed with its own operations: whatever a hub (or
// someone pretending to be one) sends must never crash, read or write memory the client does
// not own, or make it keep more than its caps; every buffer it took is given back once the
// hub is closed and the library reset.
//
// The hub link has no socket, so nothing the client answers leaves the process: every send
// fails and waits in the link's retry list, which the upkeep runs over too.
//
// The input is a list of records: one kind byte, a u16 length, then that many bytes. Kind 0
// hands the bytes to the hub handler as one message; kind 1 is a listed game's answer to a
// probe, from the address of the entry the first byte picks; kind 2 runs an operation of the
// client picked by the first byte; kind 3 moves the clock and runs the per-step upkeep.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lockstep/globals.h"
#include "lockstep/setup.h"
#include "net/hub.h"
#include "net/link_io.h"
#include "net/match.h"
#include "net/net.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/debug.h"

namespace {

bool start() {
    rt::debug_set_trace_file("/dev/null");
    rt::clock_use_virtual(true);
    dp_net_install();
    dp_setup();
    g_dp_debug_rel = g_dp_debug_state = g_dp_debug_warnings = 1;  // every trace path runs
    return true;
}

std::string text_of(const std::uint8_t* bytes, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(bytes), n > 1 ? n - 1 : 0);
}

void operation(const std::uint8_t* bytes, std::size_t n) {
    const int op = n ? bytes[0] % 9 : 0;
    const std::string text = n ? text_of(bytes + 1, n) : "";
    switch (op) {
        case 0: dp_hub_host_public(text); break;
        case 1: dp_hub_host_private(text); break;
        case 2: dp_hub_join_private(text); break;
        case 3: dp_hub_join_public(n > 1 ? bytes[1] : 0); break;
        case 4: dp_hub_refresh_entries(); break;
        case 5: dp_hub_ping_entries(); break;
        case 6: dp_lobby_close(); break;
        case 7: dp_hub_host_stop(); break;
        case 8: dp_hub_holepunchExt(n > 1 ? bytes[1] : 0, "127.0.0.1", 9); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = start();
    (void)started;
    const int live = rt::buffer_live_count();
    // An active hub connection, as the welcome leaves it.
    const dp_link_ref hub = dp_link_create(std::nullopt, "127.0.0.1", 5394);
    hub->uid = dp_hub_link_uid;
    hub->role = g_dp_link_CTR_HUB;
    g_dp_hub_link = hub;
    g_dp_hub_is_active = true;
    g_dp_hub_localUID = 1;
    g_dp_net_is_online = true;
    std::size_t at = 0;
    while (at + 3 <= size && g_dp_hub_is_active) {
        const int kind = data[at] & 3;
        std::size_t n = data[at + 1] | data[at + 2] << 8;
        at += 3;
        n = std::min(n, size - at);
        const std::uint8_t* bytes = data + at;
        at += n;
        switch (kind) {
            case 0: {
                const int in = rt::buffer_create(static_cast<int>(n), rt::buffer_grow);
                if (n) rt::buffer_write_bytes(in, bytes, static_cast<int>(n));
                rt::buffer_seek(in, rt::buffer_seek_start, 0);
                dp_hub_handle(hub, in);
                rt::buffer_delete(in);
                break;
            }
            case 1: {
                const double i = n ? bytes[0] : 0;
                const dp_link_ref from = dp_link_create(std::nullopt, dp_hub_get_entry_url(i),
                                                        dp_hub_get_entry_port(i));
                const int in = rt::buffer_create(static_cast<int>(n), rt::buffer_grow);
                if (n > 1) rt::buffer_write_bytes(in, bytes + 1, static_cast<int>(n - 1));
                rt::buffer_seek(in, rt::buffer_seek_start, 0);
                dp_hub_probe_reply(*from, in);
                rt::buffer_delete(in);
                dp_link_destroy(from, false);
                break;
            }
            case 2: operation(bytes, n); break;
            case 3:
                rt::wait_ms(n ? bytes[0] * 4 : 600);
                dp_net_update();
                break;
        }
        // The caps hold whatever came.
        if (g_dp_hub_entries.size() > dp_hub_entries_max ||
            g_dp_hub_holepunched.size() > dp_hub_holepunched_max || g_dp_net_current_list.size() > 1) {
            std::abort();
        }
    }
    dp_reset();
    if (g_dp_hub_is_active || g_dp_hub_link || !g_dp_hub_entries.empty()) std::abort();
    if (rt::buffer_live_count() != live) std::abort();  // every buffer given back
    return 0;
}
