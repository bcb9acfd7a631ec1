// A joiner whose host leaves: the match and the lobby end for it too, since nobody is left to
// admit, start or agree on a frame. Outside a match at once; in a match at the frame the host's
// players leave, so the host's last inputs (its Back on the level select page among them) are
// played here first, as on every other machine.
#pragma once

#include <memory>

struct dp_link;

// The server link said it is leaving (msg_leaving, already applied to the host's players).
void dp_net_host_leaving(const std::shared_ptr<dp_link>& server);
// The server link ended the match under this machine (msg_flow_end in a match). A game that
// goes back to its lobby after a match sets a flow-end callback, and the match just ends. A game
// that sets none has no way back: its host ends a match under one machine only to let it go
// (msg_flow_end, then msg_error with dropped_by_host), so the session ends here at once, as that
// error would end it, and also when the error is lost on the way.
void dp_net_host_ended_match(const std::shared_ptr<dp_link>& server);
// Per step: the session ends once the host's players have left the match.
void dp_net_host_gone_update();
// The error key the game hears when its host has left.
inline constexpr const char* dp_net_host_left_key = "host_left";
