#include "net/silence.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "input/trace.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/player_leave.h"
#include "lockstep/queries.h"
#include "lockstep/state.h"
#include "net/hearing.h"
#include "net/let_go.h"
#include "net/link_io.h"
#include "net/match.h"
#include "net/net.h"
#include "net/ours.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

// One input state as it came off the wire, for the frame it is played in.
struct Kept {
    double slot = 0;
    double frame = 0;
    std::vector<std::uint8_t> bytes;
};

// By uid of the sending machine.
std::map<double, std::deque<Kept>> g_history;

struct Report {
    double reach = 0;  // the first frame the reporter has no input of the machine for
    std::vector<Kept> states;
};
struct Silence {
    double since = 0;                    // when the server first heard of it
    std::map<double, Report> reports;  // by reporting uid
};
// The server's open cases, by uid of the silent machine.
std::map<double, Silence> g_cases;
// What one client says of another is no proof: it may lie, or be the one whose network
// failed. The server keeps such a report, by uid of the machine it names and then of the
// reporter, until its own watch or a majority bears it out, or until it has heard the named
// machine for long enough after the report to know the reporter is the odd one out.
struct Accusation {
    double at = 0;
    Report report;
};
std::map<double, std::map<double, Accusation>> g_accusations;
// The machines this one has reported (or, on the server, opened a case for).
std::vector<double> g_reported;
// By uid, the machines whose silence this one has said in its trace while it lasts, and the
// one it said the match waits behind (its own uid: none): while a verdict is awaited the
// silence goes on step after step, and once is enough.
std::map<double, double> g_said;
// The server's: which reporter was told which machine leaves at which frame (reporter, machine).
// An honest reporter asks once; each answer may carry hundreds of inputs.
std::set<std::pair<double, double>> g_told;
// Which machine's wait was forgiven once for standing behind which machine that left
// (machine, leaver).
std::set<std::pair<double, double>> g_forgiven;

bool debug() {
    return rt::truthy(g_dp_debug_state);
}

// The first frame for which this machine holds no input of the machine's players.
double reach_of(double uid) {
    double reach = -1;
    for (const dp_player_ref& p : g_dp_player_list) {
        if (!p || !rt::eq(p->uid, uid)) continue;
        const double r = g_dp_current_frame + static_cast<double>(p->stateQueue.size());
        reach = reach < 0 ? r : std::min(reach, r);
    }
    return reach < 0 ? g_dp_current_frame : reach;
}

std::vector<Kept> kept_of(double uid) {
    const auto it = g_history.find(uid);
    if (it == g_history.end()) return {};
    return {it->second.begin(), it->second.end()};
}

void write_states(int b, const std::vector<Kept>& states) {
    constexpr size_t most = 65535;  // what the count's field holds
    const size_t n = std::min(states.size(), most);
    rt::buffer_write(b, rt::buffer_u16, static_cast<double>(n));
    for (size_t i = 0; i < n; ++i) {
        const Kept& k = states[i];
        rt::buffer_write(b, rt::buffer_u8, k.slot);
        rt::buffer_write(b, rt::buffer_u32, k.frame);
        rt::buffer_write(b, rt::buffer_u16, static_cast<double>(k.bytes.size()));
        if (!k.bytes.empty()) {
            rt::buffer_write_bytes(b, k.bytes.data(), static_cast<int>(k.bytes.size()));
        }
    }
}

// The input state a kept one holds; null when its bytes are no state.
dp_state_ref parse(const Kept& k) {
    const int b = rt::buffer_create(static_cast<int>(k.bytes.size()));
    if (!k.bytes.empty()) rt::buffer_write_bytes(b, k.bytes.data(), static_cast<int>(k.bytes.size()));
    rt::buffer_seek(b, rt::buffer_seek_start, 0);
    dp_state_ref st = dp_state_create();
    const bool ok = dp_state_read(*st, b, static_cast<int>(k.bytes.size()));
    rt::buffer_delete(b);
    if (ok) return st;
    dp_state_destroy(*st);
    return nullptr;
}

// A report or verdict whose inputs are not all states is dropped whole: a verdict built on
// one would name a frame its inputs do not reach, and the match would wait there for ever.
bool read_states(dp_msg_reader& in, std::vector<Kept>& out) {
    const double count = in.u16();
    for (double i = 0; in.ok() && i < count; ++i) {
        Kept k;
        k.slot = in.u8();
        k.frame = in.u32();
        const double size = in.u16();
        if (!in.ok() || size > in.left()) return false;
        const std::uint8_t* data = rt::buffer_data(in.buffer()) + in.position();
        k.bytes.assign(data, data + static_cast<size_t>(size));
        in.skip(size);
        const dp_state_ref st = parse(k);
        if (!st) return false;
        dp_state_destroy(*st);
        out.push_back(std::move(k));
    }
    return in.ok();
}

// The server's word to a machine of ours: the machine's players leave at that frame, and the
// inputs it may lack up to it.
void send_gone(const dp_link_ref& to, double uid, double frame, const std::vector<Kept>& states) {
    dp_message_begin(g_dp_out, msg_peer_gone);
    rt::buffer_write(g_dp_out, rt::buffer_s32, uid);
    rt::buffer_write(g_dp_out, rt::buffer_u32, frame);
    write_states(g_dp_out, states);
    dp_link_send(to, g_dp_out, rt::buffer_tell(g_dp_out));
}

// The inputs of a verdict by slot and frame: one of each, looked up at once whatever a
// report held.
using Inputs = std::map<std::pair<double, double>, const Kept*>;

Inputs by_slot_and_frame(const std::vector<Kept>& states) {
    Inputs out;
    for (const Kept& k : states) out.emplace(std::make_pair(k.slot, k.frame), &k);
    return out;
}

// Queues the inputs of the machine this one lacks up to the verdict's frame, in order; stops
// at the first one nobody had.
void fill_in(double uid, double frame, const std::vector<Kept>& states) {
    const Inputs inputs = by_slot_and_frame(states);
    for (size_t s = 0; s < g_dp_player_list.size(); ++s) {
        const dp_player_ref p = g_dp_player_list[s];
        if (!p || !rt::eq(p->uid, uid)) continue;
        for (double f = g_dp_current_frame + static_cast<double>(p->stateQueue.size()); f < frame;
             ++f) {
            const auto it = inputs.find({static_cast<double>(s), f});
            if (it == inputs.end()) break;
            const dp_state_ref st = parse(*it->second);
            if (!st) break;
            p->stateQueue.push_back(st);
        }
    }
}

// Every survivor lets the machine go at the same frame. The server tells the machine itself,
// should it still be there, in words a machine of the base protocol takes in a match (it has
// no use for a verdict): it leaves rather than wait for ever for inputs nobody sends. A
// settled departure forgives every other machine, once, the waits since the departed one's
// latest input: the match stood still behind it from then on.
void let_go(double uid, double frame, const std::vector<Kept>& states) {
    if (debug()) trace("u" + rt::string(uid) + " is gone; it leaves at frame " + rt::string(frame));
    fill_in(uid, frame, states);
    dp_player_leave_at(uid, frame);
    dp_net_hearing_forgive(uid, dp_getTimer());
    for (const dp_link_ref& l : g_dp_net_current_list) g_forgiven.emplace(l->uid, uid);
    if (const dp_link_ref link = dp_link_list_findUID(g_dp_net_current_list, uid)) {
        if (g_dp_net_is_server) {
            dp_net_let_go(link);
        } else {
            dp_net_current_remove(link);
        }
    }
    g_history.erase(uid);
}

// The server's verdict: the furthest any survivor's inputs reach, with every input anyone
// kept, so the ones behind can catch up. A reach no kept input backs is no reach: the frame
// goes no further than the inputs run on unbroken from the least reach, so a survivor behind
// can always catch up, whatever a report claimed.
void open_case(double uid);

void verdict(double uid, Silence& c) {
    c.reports[g_dp_local_uid] = Report{reach_of(uid), kept_of(uid)};
    double least = -1;
    double most = g_dp_current_frame;
    for (const auto& [reporter, r] : c.reports) {
        least = least < 0 ? r.reach : std::min(least, r.reach);
        most = std::max(most, r.reach);
    }
    // No machine is further ahead of this one than the inputs each keeps to hand on.
    most = std::min(most, g_dp_current_frame + static_cast<double>(dp_net_state_history));
    std::vector<Kept> states;
    std::set<std::pair<double, double>> have;
    for (const auto& [reporter, r] : c.reports) {
        for (const Kept& k : r.states) {
            if (k.frame < least || k.frame >= most) continue;  // nobody lacks it
            if (have.insert({k.slot, k.frame}).second) states.push_back(k);
        }
    }
    std::vector<double> slots;
    for (size_t s = 0; s < g_dp_player_list.size(); ++s) {
        const dp_player_ref p = g_dp_player_list[s];
        if (p && rt::eq(p->uid, uid)) slots.push_back(static_cast<double>(s));
    }
    double frame = least;
    while (frame < most && std::all_of(slots.begin(), slots.end(), [&](double s) {
               return have.count({s, frame}) > 0;
           })) {
        ++frame;
    }
    frame = std::max(frame, g_dp_current_frame);
    std::erase_if(states, [frame](const Kept& k) { return k.frame >= frame; });
    for (const dp_link_ref& l : std::vector<dp_link_ref>(g_dp_net_current_list)) {
        if (!rt::eq(l->uid, uid)) send_gone(l, uid, frame, states);
    }
    let_go(uid, frame, states);
    // A machine of the base protocol cannot leave the players at that frame: it goes too, at a
    // frame the survivors settle as they did this one's.
    for (const double other : dp_net_let_go_unable_to_follow(uid)) open_case(other);
}

// The server tells one client the frame a leaving machine leaves at, with the inputs it kept
// from the client's reach on: the verdict that client waits for, settled by the notice.
void tell_leave(const dp_link_ref& to, double uid, double reach) {
    const double frame = dp_player_leaves_at(uid);
    if (debug()) {
        trace("u" + rt::string(to->uid) + " is told u" + rt::string(uid) + " leaves at frame " +
              rt::string(frame) + ".");
    }
    std::vector<Kept> states = kept_of(uid);
    std::erase_if(states, [&](const Kept& k) { return k.frame < reach || k.frame >= frame; });
    send_gone(to, uid, frame, states);
}

bool reported(double uid) {
    return std::find(g_reported.begin(), g_reported.end(), uid) != g_reported.end();
}

// Whether this client reported a machine and waits for the server's verdict on it.
bool awaiting_verdict() {
    return std::any_of(g_reported.begin(), g_reported.end(), [](double uid) {
        return dp_net_holds_slots(uid) && !dp_player_is_leaving(uid);
    });
}

// A client tells the server how far its inputs of the machine reach, and with which, then
// takes no more of them and waits for the server's verdict. A machine of the base protocol
// alone has no report to send, and so must not wait for a verdict either.
void report(double uid, double reach) {
    if (!g_dp_net_server_link || !dp_net_takes_part_in_verdicts()) return;
    g_reported.push_back(uid);
    dp_message_begin(g_dp_out, msg_peer_silent);
    rt::buffer_write(g_dp_out, rt::buffer_s32, uid);
    rt::buffer_write(g_dp_out, rt::buffer_u32, reach);
    write_states(g_dp_out, kept_of(uid));
    dp_link_send(g_dp_net_server_link, g_dp_out, rt::buffer_tell(g_dp_out));
}

// The server opens a case: every survivor is asked for its reach at once (the same message,
// from the server), since the machine may be silent to the server alone while the others
// still play on its inputs; each stops taking them as it answers.
void open_case(double uid) {
    if (!reported(uid)) g_reported.push_back(uid);
    if (g_cases.count(uid)) return;
    g_cases.emplace(uid, Silence{dp_getTimer(), {}});
    for (const dp_link_ref& l : std::vector<dp_link_ref>(g_dp_net_current_list)) {
        if (rt::eq(l->uid, uid)) continue;
        dp_message_begin(g_dp_out, msg_peer_silent);
        rt::buffer_write(g_dp_out, rt::buffer_s32, uid);
        rt::buffer_write(g_dp_out, rt::buffer_u32, reach_of(uid));
        write_states(g_dp_out, {});
        dp_link_send(l, g_dp_out, rt::buffer_tell(g_dp_out));
    }
}

bool in_match(double uid) {
    return dp_net_holds_slots(uid) && !dp_player_is_leaving(uid) &&
           dp_link_list_findUID(g_dp_net_current_list, uid) != nullptr;
}

// The machines besides the named one that still play: the server and every other client.
size_t voters(double uid) {
    size_t n = 1;
    for (const dp_link_ref& l : g_dp_net_current_list) {
        if (!rt::eq(l->uid, uid) && in_match(l->uid) && !reported(l->uid)) ++n;
    }
    return n;
}

// The server's judgement of what its clients said of each other. A report joins the case the
// server's own watch opened; more than half of the machines besides the named one make a case
// of their own. A reporter alone that cannot hear a machine the server hears has stopped
// taking that machine's inputs, so within a delay's frames the whole match waits on the
// reporter: the server's own watch lets it go a silence limit later. And a reporter that
// plays on all the same (it lied: the server still takes new inputs of the named machine
// that came a silence limit after its report) is the one that leaves. Time alone proves
// nothing: this machine's own watch may be paused (its socket flooded) while the named
// machine is long dead.
void weigh_accusations(double now) {
    for (auto it = g_accusations.begin(); it != g_accusations.end();) {
        const double uid = it->first;
        auto& accusers = it->second;
        std::erase_if(accusers, [](const auto& a) { return !in_match(a.first) || reported(a.first); });
        if (accusers.empty() || !in_match(uid)) {
            it = g_accusations.erase(it);
            continue;
        }
        if (!g_cases.count(uid) && accusers.size() * 2 > voters(uid)) open_case(uid);
        if (const auto c = g_cases.find(uid); c != g_cases.end()) {
            for (auto& [reporter, a] : accusers) c->second.reports[reporter] = std::move(a.report);
            it = g_accusations.erase(it);
            continue;
        }
        const double input = dp_net_input_time(uid);
        std::vector<double> odd;
        for (const auto& [reporter, a] : accusers) {
            if (now - a.at > dp_net_silence_limit && input > a.at) odd.push_back(reporter);
        }
        if (!odd.empty()) {
            for (double reporter : odd) accusers.erase(reporter);
            if (accusers.empty()) {
                it = g_accusations.erase(it);
            } else {
                ++it;
            }
            for (double reporter : odd) {
                if (debug()) {
                    trace("u" + rt::string(reporter) + " cannot hear u" + rt::string(uid) +
                          ", whom the others hear: it is the one to go.");
                }
                open_case(reporter);
            }
            continue;
        }
        ++it;
    }
}

// A machine that sends nothing at all for this long (not even the trip-time exchange, which
// goes back and forth all along between machines that hear each other) is stopped, dead or cut
// off.
constexpr double kSendsNothingMs = dp_net_silence_limit / 2;

// The machine to blame when the match has waited on `link`'s too long. One that stands still
// for want of another's frame shows the same wait: a machine of the base protocol asks only
// the sender for a frame lost on the way, so when the sender stops, it stops too and the match
// waits on it, while it still talks. So long as it does, the match waits behind the other
// machine that sends nothing at all, if there is one, the longest silent first; and while a
// case on another is open, its verdict comes first (none: null).
dp_link_ref behind(const dp_link_ref& link, double now) {
    if (dp_net_frame_silence(*link, now) > kSendsNothingMs) return link;
    dp_link_ref most = link;
    double longest = kSendsNothingMs;
    for (const dp_link_ref& l : g_dp_net_current_list) {
        if (l == link || !in_match(l->uid)) continue;
        if (reported(l->uid)) return nullptr;
        const double silence = dp_net_frame_silence(*l, now);
        if (silence > longest) {
            longest = silence;
            most = l;
        }
    }
    double& said = g_said.try_emplace(link->uid, link->uid).first->second;
    if (most != link && said != most->uid && debug()) {
        trace("The match waits on " + dp_link_print(*link) + " behind " + dp_link_print(*most) +
              ", which sends nothing.");
    }
    said = most->uid;
    return most;
}

// Under a host that is not ours nobody settles a frame at which a machine leaves: the machines
// of the base protocol wait for it as long as it takes. Two of them recover a frame lost
// between them slowly (one gap request, then a request for everything from the first missing
// frame only after a silence), more slowly still on a busy computer, and talk all the while;
// were our joiner to leave meanwhile, each would take its leave at the frame it stands on, and
// the two would part. So it waits with them while the match can go on: it leaves a match that
// has stood still on the link's machine for the silence limit only once some machine of the
// match has sent nothing new for the limit (the one the match waits on, or one behind it: a
// machine that lacks a dead one's frames stands still too, and talks), or once the match has
// stood still for dp_net_hold_max at once.
//
// A machine that left the match sends nothing at all from its notice on, and one of the base
// protocol that lacks its last frames or its notice waits for them for ever. One that took the
// notice as this one did goes on within a round trip, so a match still standing
// kSendsNothingMs after the notice came here waits on the leaver. The machine the match waits
// on has sent its inputs up to this frame, so it stands no further back than a delay before
// it: only a machine that leaves, or left, there or later can hold it.
bool gives_up(const dp_link& link, double now) {
    if (link.destroyed) return true;
    const double still = dp_net_silence(link, now);
    if (still <= dp_net_silence_limit) return false;
    if (still > dp_net_hold_max) return true;
    const double left = dp_player_leave_heard_at(g_dp_current_frame - g_dp_flow_delay);
    if (left >= 0 && now - left > kSendsNothingMs) return true;
    return std::any_of(g_dp_net_current_list.begin(), g_dp_net_current_list.end(),
                       [now](const dp_link_ref& l) {
                           return in_match(l->uid) &&
                                  dp_net_frame_silence(*l, now) > dp_net_silence_limit;
                       });
}

// A machine that left sends nothing from its notice on. One that took the notice goes on; one
// whose copy was lost, or whose host has yet to settle the frame, stands still at or before
// it and talks, and the match waits on it as on a dead one. The first time the match has
// waited too long on a machine of ours standing so while it talks, its waits since the
// leaver's latest input are forgiven and it has a full silence limit afresh to go on: the host
// tells it the frame, and a joiner reports the leaver to its host, so the host has what this
// one holds to settle it with. (One that sends nothing at all is dead, whoever left meanwhile:
// a joiner that timed a dead host out leaves the match too.)
bool stands_behind_a_leaver(const dp_link_ref& link, double now) {
    if (link->destroyed || !dp_net_is_ours(*link)) return false;
    if (dp_net_frame_silence(*link, now) > kSendsNothingMs) return false;
    const double at = reach_of(link->uid) - g_dp_flow_delay;
    for (const double leaver : dp_player_leavers_from(at)) {
        if (!g_forgiven.emplace(link->uid, leaver).second) continue;
        if (debug()) {
            trace("The match waits on " + dp_link_print(*link) + " at frame " + rt::string(at) +
                  ", behind u" + rt::string(leaver) + ", which leaves at frame " +
                  rt::string(dp_player_leaves_at(leaver)) + ".");
        }
        if (g_dp_net_is_server) {
            if (g_told.emplace(link->uid, leaver).second) tell_leave(link, leaver, at);
        } else if (!reported(leaver)) {
            report(leaver, dp_player_leaves_at(leaver));
        }
        dp_net_hearing_forgive_machine(link->uid, leaver, now);
        return true;
    }
    return false;
}

// The server watches a machine on its way out until it has left: should the match wait on it
// for the silence limit, its inputs here ending short of its frame, that frame is settled
// afresh, once, as a silent machine's is, where the survivors' inputs end.
void watch_leavers(double now) {
    std::set<double> seen;
    for (const dp_player_ref& p : g_dp_player_list) {
        if (!p || rt::eq(p->uid, g_dp_local_uid) || !seen.insert(p->uid).second) continue;
        if (!dp_player_is_leaving(p->uid) || reported(p->uid)) continue;
        if (dp_net_input_silence(p->uid, now) <= dp_net_silence_limit) continue;
        if (debug()) {
            trace("The match waits on u" + rt::string(p->uid) + ", which leaves at frame " +
                  rt::string(dp_player_leaves_at(p->uid)) + ", past its inputs.");
        }
        open_case(p->uid);
    }
}

}  // namespace

void dp_net_state_handle(const dp_link_ref& link, dp_msg_reader& in) {
    // Once this machine has told how far its inputs of a machine reach, it takes no more of
    // them: it must not play past the frame it reported, which the verdict may pick.
    if (reported(link->uid)) return;
    const int at = in.position();
    const double slot = rt::buffer_peek(in.buffer(), at, rt::buffer_u8);
    const dp_player_ref p = dp_player_at(slot);
    const double frame = g_dp_current_frame + (p ? static_cast<double>(p->stateQueue.size()) : 0);
    if (!dp_net_packet__state_read(*link, in.buffer(), in.end())) return;
    dp_net_input_heard(link->uid);
    std::deque<Kept>& h = g_history[link->uid];
    const std::uint8_t* data = rt::buffer_data(in.buffer());
    h.push_back(Kept{slot, frame, std::vector<std::uint8_t>(data + at + 1, data + in.end())});
    while (h.size() > dp_net_state_history) h.pop_front();
}

double dp_net_inputs_reach(double uid) {
    return reach_of(uid);
}

void dp_net_leaving_decide(const dp_link_ref& link, double named) {
    const double uid = link->uid;
    const double frame = dp_player_leave_frame(named);
    if (reported(uid) || frame < g_dp_current_frame) {
        if (debug()) trace("u" + rt::string(uid) + "'s leaving notice is passed over.");
        return;
    }
    const double at = std::min(frame, reach_of(uid));
    if (at < frame && debug()) {
        trace("u" + rt::string(uid) + "'s inputs end at frame " + rt::string(at) +
              ": its players leave there.");
    }
    dp_player_leave_at(uid, at);
    dp_net_current_remove(link);
    // A joiner stands no further back than a delay's frames behind this machine, and plays
    // none without the machine's inputs: it lacks none from before that.
    std::vector<Kept> states = kept_of(uid);
    const double from = g_dp_current_frame - g_dp_flow_delay;
    std::erase_if(states, [&](const Kept& k) { return k.frame < from || k.frame >= at; });
    for (const dp_link_ref& l : std::vector<dp_link_ref>(g_dp_net_current_list)) {
        if (!dp_net_is_ours(*l)) continue;
        send_gone(l, uid, at, states);
        g_told.emplace(l->uid, uid);
    }
}

void dp_net_silence_update(double now) {
    if (!g_dp_flow_is_active || !g_dp_net_is_online) return;
    dp_net_hearing_update(now);
    // A client waiting for a verdict stands still on its host, though it may hold the host's
    // inputs for the frames ahead, so the match never waits on them: a host that sent nothing
    // new meanwhile for the silence limit is gone (it may have died first; a live one answers
    // the trip-time probes all along).
    const dp_link_ref host = g_dp_net_server_link;
    if (!g_dp_net_is_server && host && awaiting_verdict() &&
        dp_net_frame_silence(*host, now) > dp_net_silence_limit) {
        if (debug()) {
            trace(dp_link_print(*host) + " has been silent for too long, and no verdict came.");
        }
        dp_session_end("connection_timeout", host->url, host->port);
        return;
    }
    for (const dp_link_ref& l : std::vector<dp_link_ref>(g_dp_net_current_list)) {
        if (reported(l->uid)) continue;
        if (!dp_net_gone(*l, now)) {
            g_said.erase(l->uid);
            continue;
        }
        if (!dp_net_holds_slots(l->uid)) {
            // A closed link of a machine without players has nothing left to settle.
            if (l->destroyed) dp_net_current_remove(l);
            continue;
        }
        if (dp_player_is_leaving(l->uid)) continue;
        // Under a host that has not shown it speaks our additions, a report would go unheard
        // and its verdict never come. A machine of the base protocol alone waits for the
        // machine, as that protocol has it; ours has nobody to settle a frame with, and leaves
        // a match that stands still for good rather than stand still for ever, the host's
        // silence as a peer's. (A machine that makes the match wait now and then, as one of
        // the base protocol through a lossy network may, is no reason to leave.)
        const bool reporter = !g_dp_net_is_server && l != g_dp_net_server_link;
        if (reporter && !dp_net_takes_part_in_verdicts()) continue;
        const bool unsettled = !g_dp_net_is_server &&
                               (!g_dp_net_server_link || !dp_net_is_ours(*g_dp_net_server_link));
        if (unsettled && !gives_up(*l, now)) continue;
        if (reporter && unsettled) {
            if (debug()) {
                trace(dp_link_print(*l) + " has been silent for too long, and no verdict can come.");
            }
            if (const dp_link_ref host = g_dp_net_server_link) {
                dp_session_end("connection_timeout", host->url, host->port);
                return;
            }
            continue;
        }
        if (g_said.try_emplace(l->uid, l->uid).second && debug()) {
            trace(dp_link_print(*l) +
                  (l->destroyed ? " was closed: it leaves." : " has been silent for too long."));
        }
        if ((g_dp_net_is_server || l == g_dp_net_server_link) && stands_behind_a_leaver(l, now)) {
            continue;
        }
        if (g_dp_net_is_server) {
            const dp_link_ref cause = l->destroyed ? l : behind(l, now);
            if (cause) open_case(cause->uid);
        } else if (l == g_dp_net_server_link) {
            // Our host may stand still behind another machine, as this one does: while it
            // talks and another sends nothing, that one is reported, and the host's verdict
            // awaited (the branch above leaves should the host fall silent meanwhile; none:
            // a verdict is awaited already).
            const dp_link_ref cause = l->destroyed || !dp_net_is_ours(*l) ? l : behind(l, now);
            if (cause && cause != l) {
                report(cause->uid, reach_of(cause->uid));
                continue;
            }
            if (!cause) continue;
            // Nobody is left to agree on a frame with: the match cannot go on.
            dp_session_end("connection_timeout", l->url, l->port);
            return;
        } else {
            // A peer may stand still behind another machine too: the last inputs of one that
            // stopped reached this machine and were lost on their way to the peer. While it
            // talks and another sends nothing, that one is reported, as the host judges it
            // (none: a verdict is awaited already). Were the peer reported, this machine would
            // take no more of its inputs and stand still once it went on after the verdict,
            // and the host, hearing it, would let this one go as the one that cannot. A host
            // that sends nothing is nobody to report: the peer is, and the host's silence ends
            // the match above.
            dp_link_ref cause = l->destroyed ? l : behind(l, now);
            if (cause && cause == g_dp_net_server_link) cause = l;
            if (cause) report(cause->uid, reach_of(cause->uid));
        }
    }
    if (!g_dp_net_is_server) return;
    watch_leavers(now);
    weigh_accusations(now);
    for (auto it = g_cases.begin(); it != g_cases.end();) {
        const double uid = it->first;
        Silence& c = it->second;
        bool all = true;
        for (const dp_link_ref& l : g_dp_net_current_list) {
            if (!rt::eq(l->uid, uid) && !c.reports.count(l->uid)) all = false;
        }
        if (all || now - c.since > dp_net_silence_verdict_wait) {
            Silence done = std::move(c);
            it = g_cases.erase(it);
            verdict(uid, done);
        } else {
            ++it;
        }
    }
}

void dp_net_silent_report_handle(const dp_link_ref& link, dp_msg_reader& in) {
    const double uid = in.s32();
    Report r;
    r.reach = in.u32();
    if (!read_states(in, r.states)) return;
    if (rt::eq(uid, link->uid)) return;
    if (dp_player_leaves_at(uid) >= 0) {
        // Its leaving notice came here (or a verdict), and the frame it names with it, whether
        // that frame is still ahead or played already; it may have been lost on the way to the
        // other machine, with the last inputs before it (the leaver sends nothing again once
        // gone). The server asks how far ours reach, so its verdict can
        // name that frame; a reporter is told the frame, with the inputs it may lack.
        if (!g_dp_net_is_server) {
            if (link == g_dp_net_server_link && !reported(uid)) {
                report(uid, dp_player_leaves_at(uid));
            }
        } else if (!reported(link->uid) && g_told.emplace(link->uid, uid).second) {
            tell_leave(link, uid, r.reach);
        }
        return;
    }
    // Only a machine that is still in the match can be reported, and only by another.
    if (!dp_net_holds_slots(uid)) return;
    if (!g_dp_net_is_server) {
        // The server asks for this machine's reach.
        if (link == g_dp_net_server_link && !rt::eq(uid, g_dp_local_uid) && !reported(uid)) {
            report(uid, reach_of(uid));
        }
        return;
    }
    // The server hears itself; and a machine on its way out has no say.
    if (rt::eq(uid, g_dp_local_uid) || reported(link->uid)) return;
    if (const auto it = g_cases.find(uid); it != g_cases.end()) {
        it->second.reports[link->uid] = std::move(r);
        return;
    }
    // An accusation keeps the time of its first report: one said again and again is still
    // weighed a silence limit after it was first made, so a liar that repeats goes as one that
    // says it once. The latest report stands for what the reporter holds now.
    Accusation& a = g_accusations[uid].try_emplace(link->uid, Accusation{dp_getTimer(), {}}).first->second;
    a.report = std::move(r);
}

void dp_net_peer_gone_handle(const dp_link_ref& link, dp_msg_reader& in) {
    const double uid = in.s32();
    const double frame = in.u32();
    std::vector<Kept> states;
    if (!read_states(in, states) || link != g_dp_net_server_link) return;
    if (rt::eq(uid, g_dp_local_uid)) return;
    let_go(uid, frame, states);
}

void dp_net_silence_reset() {
    dp_net_hearing_reset();
    g_history.clear();
    g_cases.clear();
    g_accusations.clear();
    g_reported.clear();
    g_said.clear();
    g_told.clear();
    g_forgiven.clear();
}
