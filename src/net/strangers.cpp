#include "net/strangers.h"

#include <map>

#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "net/frame.h"
#include "net/messages.h"
#include "net/sender_lines.h"
#include "runtime/buffer.h"
#include "runtime/real.h"

namespace {

// Join requests and probes from one address (whatever the port): a burst of this many, then
// this many a second. Generous: a player's program sends one and repeats it twice a second
// until answered, and a hub client probes each listed game once a refresh; several machines
// can share an address.
constexpr double kRequestBurst = 40;
constexpr double kRequestsPerSecond = 20;
// The addresses whose rate is kept; past this many the oldest are forgotten at once.
constexpr std::size_t kAddressesMax = 4096;

struct Bucket {
    double tokens = kRequestBurst;
    double at = 0;
};
std::map<std::string, Bucket> g_buckets;

// A first frame (number 0) whose message is a join request or probe, or a listed game's
// answer to our probe: the only datagrams that may open a link.
bool opens_a_link(int buffer, int size) {
    const int s = rt::buffer_tell(buffer);
    if (size < msg_data_overhead + 1 || rt::buffer_peek(buffer, s, rt::buffer_u8) != msg_data) {
        return false;
    }
    dp_frame_header h;
    const bool first = dp_frame_read_header(buffer, size, h) && h.header_ok && h.sequence == 0 &&
                       h.length >= 1;
    rt::buffer_seek(buffer, rt::buffer_seek_start, s);
    if (!first) return false;
    const int code = static_cast<int>(rt::buffer_peek(buffer, s + msg_data_header_size, rt::buffer_u8));
    return code == msg_auth || code == msg_probe_reply;
}

bool within_rate(const std::string& url) {
    const double now = dp_getTimer();
    if (g_buckets.size() >= kAddressesMax && !g_buckets.count(url)) g_buckets.clear();
    Bucket& b = g_buckets.try_emplace(url, Bucket{kRequestBurst, now}).first->second;
    b.tokens = std::min(kRequestBurst, b.tokens + (now - b.at) * kRequestsPerSecond / 1000);
    b.at = now;
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

}  // namespace

bool dp_net_stranger_refused(const std::string& url, double, int buffer, int size) {
    if (opens_a_link(buffer, size) && within_rate(url)) return false;
    if (rt::truthy(g_dp_debug_state)) dp_net_line_due(dp_sender_line::stranger_refused);
    return true;
}

void dp_net_strangers_reset() {
    g_buckets.clear();
}
