// A machine that goes silent during a match (it crashed, or its leaving notice was lost) would
// stall every other for ever: the flow waits for its inputs. Each survivor that counts it as
// gone (net/hearing.h) reports to the server how far its inputs reach; the server
// asks every other survivor for the same at once (the machine may be silent to some and not
// to others), and each survivor takes no more of the machine's inputs once it has answered.
// The server then picks the frame from which everyone plays on without it, the first frame
// nobody has inputs for, and sends that frame to every survivor with the inputs some of them
// may lack, so all of them play the same inputs up to that frame and let the machine go there.
#pragma once

#include <memory>

#include "net/hearing.h"
#include "net/protocol.h"

struct dp_link;

// How long the server waits for the survivors' reports after it asked them: a survivor that
// does not answer in this time (a machine of the base protocol never does) has no say in the
// verdict. Short beside the silence limit: every machine of ours judges the same silence
// within a step or two of the server, and answers it at once.
inline constexpr double dp_net_silence_verdict_wait = 2500;
// How many of a player's latest inputs each machine keeps to hand on to a survivor that
// lacks them: more than the largest lead one survivor can have over another (the delay).
inline constexpr size_t dp_net_state_history = 300;

// A state message from a link during a match, kept in the history once it is queued.
void dp_net_state_handle(const std::shared_ptr<dp_link>& link, dp_msg_reader& in);
// Per step during a match: silent links reported, the server's verdicts given. A link this
// machine closed hears nothing more: it counts as silent at once. `now` is the time read
// before this step's datagrams were taken in (see dp_net_lobby_silence_update).
void dp_net_silence_update(double now);
// The first frame for which this machine holds no input of the machine's players.
double dp_net_inputs_reach(double uid);
// On the server, in a match: the machine of the link said it leaves, naming the frame it played
// up to (msg_leaving). Its players leave at the frame that notice stands for, but no further
// than its inputs here reach: past them the match would wait for inputs that never come, so
// they leave where the inputs end. Every joiner of ours is told that frame, with the inputs it
// may lack, since under this host a joiner takes a peer's leaving from the host alone. A
// notice that names a frame played already cannot be kept alike on every machine: it is
// passed over, and the link kept for the silence watch; so is one while the machine's silence
// is being settled, whose verdict names the frame.
void dp_net_leaving_decide(const std::shared_ptr<dp_link>& link, double named);
void dp_net_silent_report_handle(const std::shared_ptr<dp_link>& link, dp_msg_reader& in);
void dp_net_peer_gone_handle(const std::shared_ptr<dp_link>& link, dp_msg_reader& in);
// Forgets the history, every report and the watch (a match starts, or the network is reset).
void dp_net_silence_reset();
