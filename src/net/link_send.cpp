// Sending on a link. Each message goes out in numbered frames, and each frame is kept (in the
// sent store once the socket took it, in the retry list while it did not) until the other end
// acknowledges it beyond doubt, so it can be sent again byte for byte when asked. A link that
// would keep more than its bound ends.
#include <algorithm>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "net/adapter.h"
#include "net/frame.h"
#include "net/link_io.h"
#include "net/messages.h"
#include "runtime/buffer.h"
#include "runtime/real.h"

namespace {

// Payload bytes per frame: a frame of a longer message stays within one unfragmented datagram
// on an ordinary network path.
constexpr int kFramePayloadMax = 1400;

// Sends one frame made of n bytes of the message at offset; keeps it unless the link is
// destroyed.
bool send_frame(const dp_link_ref& link, int buffer, int offset, int n, bool continues) {
    const int frame = dp_frame_make(link->send_sequence, buffer, offset, n, continues);
    ++link->send_sequence;
    const int size = n + msg_data_overhead;
    const bool sent = dp_link_sendRaw(*link, frame, size);
    if (link->destroyed) {
        dp_freeBuffer(frame);
        return sent;
    }
    (sent ? link->sent : link->retry).push_back(dp_link_relpacket{frame, size});
    link->kept_bytes += size;
    const std::size_t kept = link->sent.size() + link->retry.size();
    if (kept > dp_link_kept_max || link->kept_bytes > dp_link_kept_bytes_max) {
        // The other end takes nothing: keeping on would hold every frame for ever.
        trace("Closing " + dp_link_print(*link) + ": it keeps " + std::to_string(kept) +
              " frames (" + std::to_string(link->kept_bytes) +
              " bytes) that the other end has not acknowledged, more than a link may keep.");
        dp_link_destroy(link, false);
    }
    return sent;
}

}  // namespace

bool dp_link_send(const dp_link_ref& link, int buffer, std::optional<int> size) {
    if (!link) return false;
    const int n = size.value_or(rt::buffer_tell(buffer));
    if (n < 0 || n > dp_link_message_max || n > rt::buffer_get_size(buffer)) {
        trace("Refused to send a message of " + std::to_string(n) + " bytes to " +
              dp_link_print(*link));
        return false;
    }
    if (link->destroyed && rt::truthy(g_dp_debug_warnings)) {
        trace("Sent " + dp_printBuffer(buffer, n) + " to a destroyed socket " +
              dp_link_print(*link));
    }
    bool all = true;
    int offset = 0;
    do {
        const int part = std::min(n - offset, kFramePayloadMax);
        const bool continues = offset + part < n;
        if (!send_frame(link, buffer, offset, part, continues)) all = false;
        offset += part;
    } while (offset < n);
    return all;
}

bool dp_link_sendRaw(const dp_link& link, int buffer, std::optional<int> size) {
    if (!link.socket) {
        if (rt::truthy(g_dp_debug_warnings)) trace("Sending to nowhere (" + dp_link_print(link) + ")");
        return false;
    }
    const int n = size.value_or(rt::buffer_tell(buffer));
    static dp_net_platformadapter unstarted;  // before the library starts, sends still go out
    dp_net_platformadapter& adapter = g_dp_adapter ? *g_dp_adapter : unstarted;
    const bool sent =
        dp_net_platformadapter_send(adapter, *link.socket, link.url, link.port, buffer, n);
    if (rt::truthy(g_dp_debug_packets)) {
        dp_trace(dp_link_print(link) + (sent ? " > " : " % ") + dp_printBuffer(buffer, n));
    }
    return sent;
}
