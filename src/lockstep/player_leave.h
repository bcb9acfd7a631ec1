// A machine leaving a running match. Its players must leave at the same lock-step frame on
// every machine that plays on, or the survivors' worlds part: a leaving notice reaches each
// machine at a different moment, so it names a frame, and the pacing applies it there.
#pragma once

#include <vector>

// The first frame of a machine that leaves after playing `frames` frames of its own: the
// inputs it sent run out there (a state polled in frame f is played in frame f + delay).
double dp_player_leave_frame(double frames);
// Every player of the machine with this uid leaves when the match reaches `frame` (at once
// when it is there already, or outside a match): the game's departure callback hears of
// each slot while it still holds the player, then the slot is emptied. A later notice for
// the same machine moves its frame.
void dp_player_leave_at(double uid, double frame);
// True while the machine is due to leave at a frame still ahead.
bool dp_player_is_leaving(double uid);
// The frame the machine is due to leave at, or left at in this match; negative when it is not
// leaving and has not left.
double dp_player_leaves_at(double uid);
// When this machine first heard of a machine that is due to leave, or left in this match, at
// `frame` or later (dp_getTimer); negative when it heard of none.
double dp_player_leave_heard_at(double frame);
// The machines due to leave, or that left in this match, at `frame` or later.
std::vector<double> dp_player_leavers_from(double frame);
// Applies the departures whose frame has come; the pacing runs it before it asks whether the
// next frame can be played.
void dp_flow_apply_departures();
// Forgets every pending departure and the frames of those done (a new match, a reset).
void dp_player_leave_clear();
