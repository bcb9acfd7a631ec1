#include "net/strangers.h"

#include <algorithm>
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
// From all addresses together: requests from many addresses, each within its own rate, would
// otherwise cost this machine a link, an admission and its answers each, as many as they
// send, and could keep it too busy to read its players' datagrams. Past this rate they are
// refused as cheaply as any stranger's datagram. A player's request, repeated twice a second,
// still gets in among theirs now and then.
constexpr double kAllBurst = 100;
constexpr double kAllPerSecond = 100;

struct Bucket {
    double tokens = 0;
    double at = 0;

    // Takes a token when there is one, after adding those earned since the last time.
    bool take(double now, double burst, double per_second) {
        tokens = std::min(burst, tokens + std::max(now - at, 0.0) * per_second / 1000);
        at = now;
        if (tokens < 1) return false;
        tokens -= 1;
        return true;
    }
};
std::map<std::string, Bucket> g_buckets;
Bucket g_all{kAllBurst, 0};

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
    return b.take(now, kRequestBurst, kRequestsPerSecond) &&
           g_all.take(now, kAllBurst, kAllPerSecond);
}

}  // namespace

bool dp_net_stranger_refused(const std::string& url, double, int buffer, int size) {
    if (opens_a_link(buffer, size) && within_rate(url)) return false;
    if (rt::truthy(g_dp_debug_state)) dp_net_line_due(dp_sender_line::stranger_refused);
    return true;
}

void dp_net_strangers_reset() {
    g_buckets.clear();
    g_all = Bucket{kAllBurst, dp_getTimer()};
}
