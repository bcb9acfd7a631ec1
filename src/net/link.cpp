/*
 * Opens and closes link records and frees the buffers they own. A new link starts all its clocks
 * at the same moment; closing sends the optional farewell first, then marks the record destroyed,
 * empties its stores and takes it off the admission queue. Buffers are plain integer handles, so
 * nothing frees them unless this code does.
 */
#include "net/link.h"

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "net/codec.h"
#include "net/link_io.h"
#include "net/lists.h"
#include "net/sender_lines.h"
#include "runtime/debug.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

// Clearing the vector alone would leak, since destroying an entry does not free its buffer.
void release_all(std::vector<dp_link_relpacket>& store) {
    for (dp_link_relpacket& p : store) dp_link_relpacket_destroy(p);
    store.clear();
}

void free_buffer(std::optional<int>& b) {
    if (b) dp_freeBuffer(*b);
    b.reset();
}

}  // namespace

dp_link_ref dp_link_create(std::optional<int> socket, const std::string& url, double port) {
    auto link = std::make_shared<dp_link>();
    link->samples = dp_type_vector__new(static_cast<int>(g_dp_link_ATT_MAX) + 1, 0);
    link->socket = socket;
    link->url = url;
    link->port = port;
    if (rt::truthy(g_dp_debug_state) && dp_net_line_due(dp_sender_line::link_created)) {
        trace("Created " + dp_link_print(*link));
    }
    const double now = dp_getTimer();
    // Left at 0, these clocks would make a new link look silent or overdue for as long as the
    // timer has run.
    link->probe_time = now;
    link->last_receive_time = now;
    link->last_resend_from_time = now;
    link->last_gap_request_time = now;
    link->last_ack_time = now;
    link->repeat_from_time = now;
    link->resend_allowance_time = now;
    return link;
}

void dp_link_destroy(const dp_link_ref& link, bool notify) {
    if (!link) return;
    // A repeated call stops here, so it sends no second notice even with notify set.
    if (link->destroyed) {
        rt::show_error("Trying to destroy a Link for a second time.", false);
        return;
    }
    if (rt::truthy(g_dp_debug_state) && dp_net_line_due(dp_sender_line::link_closed)) {
        trace("Closing " + dp_link_print(*link));
    }
    if (notify) {
        // Overwrites g_dp_out; outside an active flow the notice carries frame 0.
        dp_net_packet__leaving(g_dp_out, g_dp_flow_is_active ? g_dp_current_frame : 0);
        dp_link_send(link, g_dp_out);
    }
    link->destroyed = true;
    // Comes after the notice, so a frame kept by that send is freed too.
    release_all(link->sent);
    release_all(link->retry);
    link->kept_bytes = 0;
    link->samples.reset();
    for (auto& [seq, packet] : link->parked) dp_link_relpacket_destroy(packet);
    link->parked.clear();
    link->parked_bytes = 0;
    free_buffer(link->pending);
    link->pending_length = 0;
    free_buffer(link->scratch);
    link->stream_rest.clear();
    dp_link_list_remove(g_dp_net_queue_list, link);
}

std::string dp_link_print(const dp_link& link) {
    return "[u" + rt::string(link.uid) + " @" + link.url + ":" + rt::string(link.port) + "]";
}

// Resetting the handle makes another call harmless.
void dp_link_relpacket_destroy(dp_link_relpacket& packet) {
    if (packet.buffer) dp_freeBuffer(*packet.buffer);
    packet.buffer.reset();
}
