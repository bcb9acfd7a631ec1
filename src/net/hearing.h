// Whether this machine still hears another. Only what the other machine alone can send counts
// as hearing it: a new input state in a match, a new data frame in the lobby (the trip-time
// exchange keeps a lobby link busy). Anyone can send a hello, an answer to one or junk from
// the other's address, so those count for nothing. An acknowledgement or request naming
// frames we sent and it has not yet shown taken shows it lives though none of its frames
// reach us (its own socket overflows), but only for a while past its last input or frame: a
// machine that keeps its link up and plays no part would hold everyone for ever.
// A silence counts only over the time this machine could hear: while its own socket
// overflowed or the poll left datagrams waiting, whatever came may be lost, so that time is
// nobody's silence. The count pauses over it rather than starting again after it, so a
// stranger's steady bursts of junk cannot keep a dead machine in the match.
#pragma once

#include <memory>

struct dp_link;

// How long past its last input (in the lobby, its last frame) acknowledgements and requests
// keep a machine heard.
inline constexpr double dp_net_control_grace = 30000;

// The watch starts afresh: no machine's silence counts from before now (a match starts or
// ends), and every input stamp is forgotten.
void dp_net_hearing_reset();
// This machine could not hear everything from `from` to `to`.
void dp_net_deaf(double from, double to);
// A new input state of the machine was queued.
void dp_net_input_heard(double uid);
// When the machine's latest input state was queued since the watch started (negative: none).
double dp_net_input_time(double uid);
// How long the link's machine has been silent at `now`, over the time this machine could
// hear: in a match by its inputs (none while its input for the next frame is already here),
// in the lobby by its frames.
double dp_net_silence(const dp_link& link, double now);
// Whether the link's machine counts as gone: its link closed, or silent past the limit.
bool dp_net_gone(const dp_link& link, double now);
