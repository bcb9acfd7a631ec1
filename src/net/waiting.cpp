// The joiners let in but not yet seated, over datagrams: a few from each address, a bounded
// number in all, the oldest making way for a newcomer.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "net/admission.h"
#include "net/let_go.h"
#include "net/link_budget.h"
#include "net/link_io.h"
#include "net/lists.h"
#include "net/protocol.h"
#include "net/sender_lines.h"
#include "runtime/buffer.h"
#include "runtime/real.h"

namespace {

// The oldest waiting joiner from the address, or from any when url is null.
dp_link_ref oldest(const std::string* url) {
    for (const dp_link_ref& l : g_dp_net_queue_list) {
        if (!url || l->url == *url) return l;
    }
    return nullptr;
}

std::size_t waiting_from(const std::string& url) {
    std::size_t n = 0;
    for (const dp_link_ref& l : g_dp_net_queue_list) n += l->url == url;
    return n;
}

void make_way(const dp_link_ref& link) {
    if (rt::truthy(g_dp_debug_state) && dp_net_line_due(dp_sender_line::made_way)) {
        trace(dp_link_print(*link) + " makes way for a newer joiner.");
    }
    dp_net_waiting_let_go(link);
}

}  // namespace

void dp_net_waiting_let_go(const dp_link_ref& link) {
    dp_net_let_go(link);
}

void dp_net_waiting_update() {
    if (g_dp_use_tcp) return;
    const double now = dp_getTimer();
    for (const dp_link_ref& l : std::vector<dp_link_ref>(g_dp_net_queue_list)) {
        // The probe time is the admission's until the joiner answers and leaves the list.
        const double due = std::floor((now - l->probe_time) / dp_net_admission_repeat_ms);
        if (l->destroyed || l->admission_repeats >= std::min(due, double(dp_net_admission_repeats))) {
            continue;
        }
        ++l->admission_repeats;
        // Within the bound on what goes unanswered: the request may have been a forger's.
        const int fit = dp_link_budget_frames(*l, l->sent.data(), static_cast<int>(l->sent.size()));
        dp_link_sendRaw_many(*l, l->sent.data(), fit);
    }
}

void dp_net_waiting_add(const dp_link_ref& link) {
    if (waiting_from(link->url) >= dp_net_waiting_per_address) {
        make_way(oldest(&link->url));
    } else if (g_dp_net_queue_list.size() >= dp_net_waiting_max) {
        make_way(oldest(nullptr));
    }
    g_dp_net_queue_list.push_back(link);
}
