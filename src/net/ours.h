// Which machines speak our additions to the base protocol (the silence report and verdict,
// acknowledgements): a machine of the base protocol alone takes no verdict of ours, so it
// cannot leave a match with us at an agreed frame. The one place that says which links are
// such machines of ours.
#pragma once

#include "net/link.h"
#include "net/link_io.h"

// Whether the machine at the other end of the link is one of ours.
inline bool dp_net_is_ours(const dp_link& link) {
    return dp_link_acknowledges(link);
}
