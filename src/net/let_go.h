// The host lets a machine go: a lobby member gone silent or kicked, a waiting joiner that made
// way or never answered, a machine gone silent in a match, and with it every machine of the
// base protocol that cannot follow its departure.
//
// A machine let go hears it, however the network treats the words that tell it: its link
// leaves the match's lists (nobody waits on it, nothing else goes to it), but stays open a
// while. Its requests are served, and the words are said again once a second, behind a run of
// the frames before them it has not shown it took (a machine of the base protocol that lacks
// one may never ask for it again while frames keep coming), until it leaves (its leaving
// notice, or its acknowledgement of everything) or stops asking for them, and for
// dp_net_let_go_hold_ms at most; then the link closes. A machine of the base protocol never
// acknowledges: its leaving notice, or its requests stopping, is all it says.
//
// Let go, the machine may be gone, and its address someone else's: it takes with it the proof
// that it receives our frames, and only what comes from its address from then on buys what it
// is sent unasked (link_budget.h), the words included.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct dp_link;

// How long a let-go link stays open at most, how often its words go again unasked, and how
// long after its last request a machine that asked has all it needs.
inline constexpr double dp_net_let_go_hold_ms = 15000;
inline constexpr double dp_net_let_go_repeat_ms = 1000;
inline constexpr double dp_net_let_go_quiet_ms = 2000;
// Let-go links open at once at most: past it the oldest closes. Each costs two small
// datagrams a second to one address, for a bounded time.
inline constexpr std::size_t dp_net_let_go_open_max = 16;

// The machine is told it was let go. In a match it first hears that the match ended for it
// (msg_flow_end): a machine of the base protocol drops msg_error in a match, and would stand
// waiting for inputs nobody sends; with the match over it takes the error. A member's link
// then stays open as above (over streams, which lose nothing, it closes at once); a waiting
// joiner's closes at once. A link already closed hears nothing more.
void dp_net_let_go(const std::shared_ptr<dp_link>& link);
// On the host, when a departure from the match is decided: every machine of the base protocol
// still in the match is let go too, since it cannot leave the departed machine's players at the
// frame the verdict names (it takes no verdict, and lets a machine go only on its own leaving
// notice, wherever it stands). The uids of those let go: the match settles their frames as it
// does the departed one's.
std::vector<double> dp_net_let_go_unable_to_follow(double departed);
// A machine dropped from the match for diverging: its link leaves the match's lists and stays
// open as above, untold (it sees the divergence for itself once it has what we sent).
void dp_net_let_go_quietly(const std::shared_ptr<dp_link>& link);

// The open let-go link of that endpoint, if any.
std::shared_ptr<dp_link> dp_net_let_go_find(std::optional<int> socket, const std::string& url,
                                            double port);
// A datagram from a let-go machine's address, before its link reads it: its acknowledgement of
// every frame we sent says it needs nothing more. Its link no longer takes acknowledgements
// from there (anyone may send them once it is let go); but this one only closes the link
// sooner, which sends nothing, as a request that stops would.
void dp_net_let_go_heard(const std::shared_ptr<dp_link>& link, int buffer, int size);
// A whole message from a let-go link: only its leaving notice matters.
void dp_net_let_go_handle(const std::shared_ptr<dp_link>& link, int buffer);
// Per step: the words said again, the links that are done closed.
void dp_net_let_go_update();
// Closes every let-go link (telling each that this machine leaves).
void dp_net_let_go_reset();
