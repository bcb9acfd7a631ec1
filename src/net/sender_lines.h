// The debug lines another machine can make this one write, one for each datagram it sends: a
// stranger's refused datagram, a damaged or repeated frame, a join request. Of each kind the
// first few in a second are written as they come and the rest only counted; the count is
// written at most once a second, however many come, so no sender can grow the debug output
// faster than a few lines a second. The lines keep their texts; the count has a line of its
// own.
#pragma once

// The kinds, each named in its count line by the start of its lines' text.
enum class dp_sender_line {
    stranger_refused,  // written only as the count
    link_created,
    link_closed,
    holepunch,
    hello,
    weird,
    frame_length,
    header_check,
    data_check,
    duplicate,
    dropped_early,
    message_too_long,
    unknown_first,
    auth_from,
    admitting,
    auth_refused,
    made_way,
    seat_refused,
    queue_timed_out,
    auth_got,
    state_refused,
    start_request,
    start_reply,
    taken_again,
    count_
};

// Lines of a kind written as they come in each second (the rest are counted).
inline constexpr int dp_sender_lines_in_full = 3;

// True when a line of the kind is to be written now; false when it is counted instead. Ask
// only when the line would be written (its debug switch on), and write it when told to.
bool dp_net_line_due(dp_sender_line kind);
// Per step: the counts of the kinds whose last count line is a second old, each in a line.
void dp_net_lines_update();
// Writes the counts still open, then starts afresh.
void dp_net_lines_reset();
