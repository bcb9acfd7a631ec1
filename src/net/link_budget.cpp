/*
 * Weighs unasked bytes against those heard from the link's address; a proven link passes every
 * check and nothing is counted.
 */
#include "net/link_budget.h"

#include <limits>

namespace {

// 100 bytes heard and 500 spent leave 3 * 100 + 2048 - 500 = 1848.
std::int64_t room(const dp_link& link) {
    return dp_link_budget_factor * link.heard_bytes + dp_link_budget_allowance - link.unasked_bytes;
}

}  // namespace

std::int64_t dp_link_budget_room(const dp_link& link) {
    return link.proven ? std::numeric_limits<std::int64_t>::max() : room(link);
}

bool dp_link_budget_spend(dp_link& link, std::int64_t n) {
    if (link.proven) return true;
    if (n > room(link)) return false;
    link.unasked_bytes += n;
    return true;
}

int dp_link_budget_frames(dp_link& link, const dp_link_relpacket* frames, int count) {
    if (link.proven) return count;
    std::int64_t left = room(link);
    int fit = 0;
    // Stops at the first frame too large, though a later one might fit.
    while (fit < count && frames[fit].size <= left) {
        left -= frames[fit].size;
        link.unasked_bytes += frames[fit].size;
        ++fit;
    }
    return fit;
}
