#include "net/trip_time.h"

#include <cmath>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "net/codec.h"
#include "net/link_io.h"
#include "net/net.h"
#include "runtime/buffer.h"
#include "runtime/real.h"

void dp_link_add_trip_sample(dp_link& link, double rtt, double report) {
    const double sample = rtt > report ? rtt : report;
    if (!link.samples) return;  // a destroyed link keeps no statistics
    dp_type_vector& v = *link.samples;
    const size_t cells = static_cast<size_t>(g_dp_link_ATT_MAX) + 1;
    if (v.size() < cells) v.resize(cells, 0);
    const size_t count = static_cast<size_t>(link.sample_count);
    double sum = 0;
    for (size_t k = count; k >= 1; --k) {
        v[k] = v[k - 1];
        sum += v[k - 1];
    }
    v[0] = sample;
    link.att = rt::round((sum + sample) / static_cast<double>(count + 1));
    if (static_cast<double>(count + 1) <= g_dp_link_ATT_MAX) link.sample_count = count + 1;
}

void dp_net_packet__rtt_handle(const std::shared_ptr<dp_link>& link, dp_msg_reader& in) {
    const double report = in.s32();
    if (!in.ok()) return;
    const double now = dp_getTimer();
    const double rtt = std::floor(now - link->probe_time);
    link->rtt = rtt;
    link->mtt = report;
    link->probe_time = now;
    dp_link_add_trip_sample(*link, rtt, report);
    dp_net_rtt_start(link);
}

void dp_net_rtt_start(const std::shared_ptr<dp_link>& link) {
    dp_net_packet__rtt(g_dp_out, link.get());
    dp_link_send(link, g_dp_out);
}
