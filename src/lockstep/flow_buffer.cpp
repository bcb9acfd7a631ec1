// The game-buffer channel: a byte buffer the game sends rides in the sending player's next
// input state and comes back to the game on every peer, the sender included, in the frame that
// plays that state. The channel owns its copies: first the player's send queue, then the
// state, whose destruction frees them (two frames after they were played).
#include <cmath>
#include <optional>

#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "runtime/buffer.h"
#include "runtime/real.h"

namespace {

// The buffers of the slot's current state; null for an empty slot or a player that has not
// played a frame yet.
const std::vector<int>* played_buffers(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    if (!p || !p->currentState) return nullptr;
    return &p->currentState->buffers;
}

std::optional<int> buffer_at(double slot, double k) {
    const std::vector<int>* list = played_buffers(slot);
    if (!list) return std::nullopt;
    if (!(k >= 0)) return std::nullopt;
    const double i = std::trunc(k);
    if (!(i < static_cast<double>(list->size()))) return std::nullopt;
    return (*list)[static_cast<size_t>(i)];
}

}  // namespace

bool dp_buffer_send(int buffer, std::optional<double> slot, std::optional<double> size) {
    const double s = slot ? *slot : dp_player_find_local();
    const double n = size ? *size : rt::buffer_tell(buffer);
    const dp_player_ref p = dp_player_at(s);
    if (!p) return false;
    if (!rt::eq(p->uid, g_dp_local_uid)) return false;
    // An empty buffer cannot be made (the runtime would make one byte and send it), and a size
    // past the buffer limit cannot be copied: nothing is queued for either.
    if (!(n >= 1) || n > 2147483647) return false;
    const int bytes = static_cast<int>(std::trunc(n));
    const int copy = rt::buffer_create(bytes, rt::buffer_grow, 1);
    if (copy < 0) return false;
    rt::buffer_copy(buffer, 0, bytes, copy, 0);
    p->bufferQueue.push_back(copy);
    return true;
}

double dp_buffer_count(double slot) {
    const std::vector<int>* list = played_buffers(slot);
    return list ? static_cast<double>(list->size()) : 0;
}

std::optional<int> dp_buffer_id(double slot, double k) {
    return buffer_at(slot, k);
}

double dp_buffer_size(double slot, double k) {
    const std::optional<int> b = buffer_at(slot, k);
    return b ? rt::buffer_get_size(*b) : 0;
}
