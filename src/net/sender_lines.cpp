#include "net/sender_lines.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <string>

#include "input/trace.h"
#include "lockstep/queries.h"
#include "runtime/strings.h"

namespace {

// The count is written at most this often.
constexpr double kSumEveryMs = 1000;

// The start of each kind's lines, named in its count line, in the order of the kinds.
constexpr const char* kLike[] = {
    "",  // a refused stranger's datagram has no line of its own
    "Created",
    "Closing",
    "Got holepunch from",
    "Got UDP hi",
    "Got weird packet",
    "Frame length does not fit its datagram",
    "Header checksum mismatch",
    "Data checksum mismatch",
    "Got a duplicate of",
    "Dropped early",
    "Dropped a message longer than",
    "is not a known initial packet.",
    "Auth from",
    "Admitting",
    "Can't auth",
    "makes way for",
    "Can't seat",
    "has timed out.",
    "Got auth from",
    "Refused a",
    "Got start-request.",
    "Got start-reply",
    "Taken again:",
};
static_assert(std::size(kLike) == static_cast<std::size_t>(dp_sender_line::count_));

struct Seen {
    double second_at = -kSumEveryMs;  // when the second of the lines written in full began
    int written = 0;                  // lines written in full in it
    long long counted = 0;            // lines counted since the last count line
    double summed_at = -kSumEveryMs;  // when the last count line was written
};
std::array<Seen, static_cast<std::size_t>(dp_sender_line::count_)> g_seen;

// Whether now is less than a second after `at` (a clock set back starts the second afresh).
bool within_second(double at, double now) {
    return now >= at && now - at < kSumEveryMs;
}

// A stranger's datagram is refused without a line of its own: it has only the count.
int in_full(dp_sender_line k) {
    return k == dp_sender_line::stranger_refused ? 0 : dp_sender_lines_in_full;
}

void sum(dp_sender_line k, Seen& s, double now) {
    const std::string n = rt::string(static_cast<double>(s.counted));
    if (k == dp_sender_line::stranger_refused) {
        trace("Refused " + n + " datagrams from addresses with no link.");
    } else {
        trace("Left out " + n + " lines like \"" + kLike[static_cast<std::size_t>(k)] + "\".");
    }
    s.counted = 0;
    s.summed_at = now;
}

}  // namespace

bool dp_net_line_due(dp_sender_line k) {
    Seen& s = g_seen[static_cast<std::size_t>(k)];
    const double now = dp_getTimer();
    if (!within_second(s.second_at, now)) {
        s.second_at = now;
        s.written = 0;
    }
    if (s.written < in_full(k)) {
        ++s.written;
        return true;
    }
    ++s.counted;
    if (!within_second(s.summed_at, now)) sum(k, s, now);
    return false;
}

void dp_net_lines_update() {
    const double now = dp_getTimer();
    for (std::size_t i = 0; i < g_seen.size(); ++i) {
        Seen& s = g_seen[i];
        if (s.counted > 0 && !within_second(s.summed_at, now)) {
            sum(static_cast<dp_sender_line>(i), s, now);
        }
    }
}

void dp_net_lines_reset() {
    const double now = dp_getTimer();
    for (std::size_t i = 0; i < g_seen.size(); ++i) {
        if (g_seen[i].counted > 0) sum(static_cast<dp_sender_line>(i), g_seen[i], now);
        g_seen[i] = Seen{};
    }
}
