// Whether this machine still hears another. Only what the other machine alone can send counts
// as hearing it: a new input state in a match, a new data frame in the lobby (the trip-time
// exchange keeps a lobby link busy). Anyone can send a hello, an answer to one, junk, an
// acknowledgement or a request from the other's address, so those count for nothing.
//
// In a match a machine is silent while the match waits on it: its input for the next frame
// is not here. It counts as gone once the match has waited on it longer than the silence
// limit at once, or for more than half of the last dp_net_wait_window, however a trickle of
// inputs comes (of each wait, only what passes a quarter of a second counts there: shorter
// ones are the ordinary pace of a network; of a machine of the base protocol, what passes 2.5
// seconds, but for the time in which it lacked no frame of ours). A machine on a poor link
// that makes the match wait now and then keeps its place.
//
// A silence counts only over the time this machine could hear: while its own socket
// overflowed (the system dropped datagrams on it), whatever came may be lost, and while the
// machine itself was held up (stopped, swapped out) it read nothing, so that time is nobody's
// silence. The count pauses over it rather than starting again after it, and pauses
// for at most dp_net_deaf_pause_max in all, so under any flood a machine that truly went away
// holds the match still for no more than dp_net_hold_max. Datagrams merely left waiting by a
// poll are read at the next one: that is no deafness.
#pragma once

#include <memory>

struct dp_link;

// How long a machine may be silent before it counts as gone, in a match or in the lobby: a
// machine stalled for 5 seconds (a process swapped out, a Wi-Fi link roaming) keeps its place.
inline constexpr double dp_net_silence_limit = 6500;
// The most a machine can hold a match or a lobby still before it counts as gone, however
// this machine's own socket overflows: the pause of a silence over deaf time is bounded so.
inline constexpr double dp_net_hold_max = 30000;
inline constexpr double dp_net_deaf_pause_max = dp_net_hold_max - dp_net_silence_limit;
// The window over which the time the match waited on a machine is summed: more than half of
// it waited on one machine, and it is gone.
inline constexpr double dp_net_wait_window = 30000;

// The watch starts afresh: no machine's silence counts from before now, and every input stamp
// and wait is forgotten. Called when a match starts and when the network is reset; a match
// that ends leaves the watch as it was (the lobby's watch reads no input stamps).
void dp_net_hearing_reset();
// A departure is settled (a verdict, given or taken): from the departed machine's latest input
// on, the match stood still behind it, and so did every machine that lacked its frames, so none
// of that counts against them. Every other machine's silence counts afresh from `now`, and of
// its waits those since that input are forgotten (a wait going on then ends there); its
// earlier waits count as before. One that keeps the match waiting after it goes as before.
void dp_net_hearing_forgive(double departed, double now);
// The same for one machine: the match stood still behind another that left, the leaver, whose
// frame it had yet to hear.
void dp_net_hearing_forgive_machine(double uid, double leaver, double now);
// This machine could not hear everything from `from` to `to`.
void dp_net_deaf(double from, double to);
// A new input state of the machine was queued.
void dp_net_input_heard(double uid);
// When the machine's latest input state was queued since the watch started (negative: none).
double dp_net_input_time(double uid);
// Once per update of a match, before any judgement: notes, for every other machine with
// players, whether the match waits on it now (its input for the next frame is not here).
void dp_net_hearing_update(double now);
// Whether the machine holds a slot.
bool dp_net_holds_slots(double uid);
// How long the link's machine has been silent at `now`, over the time this machine could
// hear: in a match how long the match has waited on it at once, as of the last update; in
// the lobby (or for a machine without players) how long since its last new frame.
double dp_net_silence(const dp_link& link, double now);
// How long the match has waited on the machine at once, as of the last update, over the time
// this machine could hear (0: it does not wait on it).
double dp_net_input_silence(double uid, double now);
// How long since the link's machine last sent a new frame, over the time this machine could
// hear, whatever the match waits on.
double dp_net_frame_silence(const dp_link& link, double now);
// Whether the link's machine counts as gone: its link closed, silent past the limit, or, in
// a match, waited on for more than half of the window.
bool dp_net_gone(const dp_link& link, double now);
