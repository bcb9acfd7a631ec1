#include "lockstep/text.h"

#include <cmath>

#include "lockstep/globals.h"
#include "lockstep/net_hooks.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "runtime/buffer.h"
#include "runtime/real.h"

namespace {

constexpr int msg_chat = 253;

}  // namespace

bool dp_text_send(const std::string& text, std::optional<double> slot) {
    const double s = slot ? *slot : dp_player_find_local();
    const dp_player_ref p = dp_player_at(s);
    if (!p || !rt::eq(p->uid, g_dp_local_uid)) return false;
    // Every machine must show the same text, so it is cut before it leaves, as the receivers
    // cut what they read.
    const std::string t = dp_state_text_cut(text);
    if (g_dp_text_use_async) {
        dp_message_begin(g_dp_out, msg_chat);
        rt::buffer_write(g_dp_out, rt::buffer_u8, std::trunc(s));
        rt::buffer_write(g_dp_out, rt::buffer_string, t);
        dp_hook_net_current_send(g_dp_out, rt::buffer_tell(g_dp_out));
        if (dp_funcValid(g_dp_text_on_async))
            g_dp_text_on_async(static_cast<int>(std::trunc(s)), t);
    } else {
        p->textQueue.push_back(t);
    }
    return true;
}

std::string dp_text_get(double slot) {
    const dp_player_ref p = dp_player_at(slot);
    if (!p || !p->currentState) return "";
    return p->currentState->text;
}
