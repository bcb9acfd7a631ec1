// Admission: what becomes of a machine that no link of ours knows yet. Its first message is a
// request to join (or to probe how full this lobby is), which is refused with an error code or
// answered with a uid and a slot; a refusal reaches the other machine's game as an error key.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "net/protocol.h"

// The fields of msg_auth, in wire order. The uid says what the sender wants.
struct dp_auth_request {
    std::string game;
    double version = 0;
    std::string password;
    double uid = -1;
    std::string alias;
};
inline constexpr double dp_auth_uid_join = -1;   // join and get a uid
inline constexpr double dp_auth_uid_probe = -2;  // only how full the lobby is

// False when the message does not hold all five fields.
bool dp_net_packet__auth_read(dp_msg_reader& in, dp_auth_request& out);

// The refusals that do not depend on the role, in the order they are checked: a running or
// starting match, the game's name, its version, the password. 0 when all pass.
int dp_net_admission_refusal(const dp_auth_request& request);
// The server's answer to a join: the lowest empty slot, or -1 when the lobby is full.
double dp_net_admission_slot();

struct dp_link;

// The first message of a link that awaits admission: a request (kept when admitted), a probe
// reply, or anything else (dropped). A link not admitted is destroyed before this returns.
void dp_net_preHandle(const std::shared_ptr<dp_link>& link, int buffer, int end = -1);
// The request, `in` just after the code; true when the link was admitted.
bool dp_net_queue_handle(const std::shared_ptr<dp_link>& link, dp_msg_reader& in);
// A joiner the server lets in gets its uid at once (msg_auth_ok) and the first trip-time probe
// (msg_rtt), but no slot: three datagrams from an address that then goes silent must not hold a
// slot. A joiner of ours gets our token too (link_proof.h). Over datagrams it waits in the
// admission queue until it answers (a sound frame after its request, as its answer to the probe and
// its echo of the token are, or an acknowledgement once it echoed), then takes the lowest empty
// slot, or is refused when none is left; over streams the connection itself answered, and it takes
// its slot at once. At most dp_net_waiting_max joiners wait at a time, and
// dp_net_waiting_per_address from one address (several players can share a home router's); a joiner
// that comes when its address, or the list, has its fill is let in all the same, and the oldest
// joiner waiting (from its address, or of all) makes way for it and is told so (dropped_by_host).
// So a slot is refused only when players hold every slot, and an address that sends requests and
// never answers holds a few waiting places at the most.
inline constexpr std::size_t dp_net_waiting_max = 16;
inline constexpr std::size_t dp_net_waiting_per_address = 4;
void dp_net_server_admit(const std::shared_ptr<dp_link>& link);
void dp_net_admission_answered(const std::shared_ptr<dp_link>& link);
// A joiner let in joins the waiting ones, the oldest making way for it when full.
void dp_net_waiting_add(const std::shared_ptr<dp_link>& link);
// A waiting joiner let go (it made way, or never answered in time) is told so, as a seated
// player the host drops is: it goes back to the menus at once rather than a silence later.
void dp_net_waiting_let_go(const std::shared_ptr<dp_link>& link);
// Per step, over datagrams: the admission of each joiner that has not answered goes again,
// every dp_net_admission_repeat_ms, dp_net_admission_repeats times at most. A joiner that
// never acknowledges asks for no frame before it has taken one, nor ever for the first: were
// the admission lost, it would wait unanswered until it is let go.
inline constexpr double dp_net_admission_repeat_ms = 500;
inline constexpr int dp_net_admission_repeats = 4;
void dp_net_waiting_update();
// The newcomer, admitted, gets the slot, is introduced to the others and they to it, and
// learns the slot table and the input delay. Its trip-time exchange runs since its admission;
// a machine of the base protocol alone keeps no waiting list (dp_net_keeps_a_waiting_list) and
// seats a joiner at its request, with the first probe last.
void dp_net_server_accept(const std::shared_ptr<dp_link>& link, double slot);
void dp_net_client_accept(const std::shared_ptr<dp_link>& link);
// A refusal received: the game's error callback gets its key, and the lobby closes.
void dp_net_packet__error_handle(const std::shared_ptr<dp_link>& link, double code);
