// The host lets a machine go: a lobby member gone silent or kicked, a waiting joiner that made
// way or never answered, a machine gone silent in a match.
#pragma once

#include <memory>

struct dp_link;

// The machine is told it was let go, then its link is closed and leaves its list. In a match
// it first hears that the match ended for it (msg_flow_end): a machine of the base protocol
// drops msg_error in a match, and would stand waiting for inputs nobody sends; with the match
// over it takes the error. A link already closed hears nothing more.
void dp_net_let_go(const std::shared_ptr<dp_link>& link);
