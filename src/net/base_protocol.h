// What a machine of the base protocol alone does differently from ours, in one place. Our
// machines add to the base protocol without changing a layout; a machine that speaks it alone
// (the test peer plays one: `netpeer --strict`) leaves each addition out. Every place that
// differs asks one of these questions; each is true on our machines.
#pragma once

// On, this machine is a machine of the base protocol alone. Off everywhere but in the test
// peer. The other end of each of its links keeps what it sent until its bound.
inline bool g_dp_net_bare_wire = false;

// Of a machine of the base protocol alone: a frame it sent goes at the first acknowledgement
// that names it, as that protocol has it. Off, it is held as ours hold it, until the
// acknowledgement comes again 10 seconds later (the test peer's bound against forged ones).
inline bool g_dp_net_release_on_ack = false;

// The link upkeep acknowledges what arrived (msg_ack), asks again for a frame that stays
// missing, and sends unasked a frame that looks lost. Else the machine asks for frames only as
// the base protocol has it: "from" after a silence, one gap request per receive sequence.
inline bool dp_net_acknowledges() {
    return !g_dp_net_bare_wire;
}
// Only a data frame that passed its checks and is new tells that the other end lives. A machine
// of the base protocol counts every data frame, good or bad, a copy or a stranger's.
inline bool dp_net_hears_only_new_frames() {
    return !g_dp_net_bare_wire;
}
// A frame that comes again with other contents, in place of frames that carried nothing but
// trip-time messages, is taken in their place (link_numbers.cpp). One of the base protocol
// alone drops it as a copy.
inline bool dp_net_gives_back_numbers() {
    return !g_dp_net_bare_wire;
}
// The machine watches its links' silence, in the lobby and in a match, and lets the silent go.
// One of the base protocol alone times out only its host while it is still connecting.
inline bool dp_net_watches_silence() {
    return !g_dp_net_bare_wire;
}
// The machine takes part in the verdicts on silent machines: a joiner reports a silence and
// waits for the verdict, and the reports (msg_peer_silent) and verdicts (msg_peer_gone) are
// read. One of the base protocol alone drops them.
inline bool dp_net_takes_part_in_verdicts() {
    return !g_dp_net_bare_wire;
}
// A host keeps a waiting list for joiners and says their admission again until it is taken;
// one of the base protocol alone seats a joiner at once and sends it the first trip-time probe
// after its slot table.
inline bool dp_net_keeps_a_waiting_list() {
    return !g_dp_net_bare_wire;
}
// A joiner says its join request and its hellos again while unanswered; one of the base
// protocol alone says each once.
inline bool dp_net_says_again_while_unanswered() {
    return !g_dp_net_bare_wire;
}
// A leaving notice takes effect at the frame the leaving machine named, plus the delay, on
// every machine alike; one of the base protocol alone lets the machine go on receipt.
inline bool dp_net_leaves_at_the_named_frame() {
    return !g_dp_net_bare_wire;
}
// A host gives up a start whose echoes do not all come in time; one of the base protocol alone
// waits for every echo, however long.
inline bool dp_net_times_out_a_start() {
    return !g_dp_net_bare_wire;
}
// A client waits for its start at most as long as its host does; one of the base protocol
// alone waits what it is told.
inline bool dp_net_caps_the_start_wait() {
    return !g_dp_net_bare_wire;
}
