// netpeer: one machine of a network match, without the game's rooms and menus, for the
// multi-process tests and the benchmark. It hosts or joins on loopback, presses random keys
// (from a generator of its own, so each machine plays differently), plays a match of a given
// number of lock-step frames, and prints what every machine must agree on:
//
//   ready <port>                  the host listens (with --host 0 the system chose the port)
//   bound <port>                  the joiner's socket is made, at that port of its own
//   uid <uid>                     admission gave this machine its uid
//   links <n> <uid>:<rtt> ...     the current links and their trip times, once per second
//   slots <uid> <uid> ...         the slot table when the match starts (-1: empty)
//   start <seed>                  the flow started, with the first draw of the shared generator
//   chat <frame> <slot> <text>    a chat line played in that frame
//   left <frame> <slot>           a player left the match when the flow reached that frame
//   hung <frame>                  this machine stopped dead at that frame (--hang-at)
//   desync <frame>                check values differed
//   schedule <frames> <on time>   frames played, and those played on schedule: no more room
//                                 steps after the one before (or after the start) than a
//                                 frame's share, so none held up by a missing input or by
//                                 the pacing
//   end <frame> <check> <sent>    the match's last frame, its check value, the bytes sent
//                                 since the match started
//   sent <to> <frame>             a message of --send went (to host, peers or all)
//   error <key>                   the lobby closed with an error key
//   frame <frame> <rtt>           the frame it stands on, once a second in the match
//                                 (--progress): whether it plays on or stands still; and
//                                 the longest round trip its links last measured (how long
//                                 it takes to ask again for a frame it lacks)
//
// With --strict the machine is a machine of the base protocol alone, in either role: it never
// acknowledges a frame, sends nothing of ours beyond the base protocol's messages and drops
// ours (a silence report, a verdict); it watches nobody's silence, keeps no waiting list (as
// host it seats a joiner at once), says its join request and its hellos once, asks for frames
// by the base protocol's rules alone, counts every data frame, good or bad, as hearing the other
// end, waits for its start exactly as told, and lets a leaving machine go on receipt of its
// notice. It keeps our bounds against bad datagrams: a request is served for 64 frames at most
// and never for frames shown taken, early frames are parked within bounds, acknowledged frames
// are held, early input states are kept, 246 and 252 come only from the server link, and
// trip-time reports are clamped. With --release-on-ack besides, a frame it sent goes at the
// first acknowledgement naming it, as the base protocol has it, not 10 seconds later.
//
// With --send a machine plays a hostile player: at a moment (WHEN: a frame of the match, or
// lobby+MS, that many milliseconds after its uid came) it sends one message of its own making
// on its link to the host, to every peer but the host, or to every link (TO: host, peers or
// all). The message is a list of fields, each TYPE:VALUE with TYPE one of u8, u16, u32 and s32
// and VALUE a number or, in a match, c+N (the frame it stands on plus N; c-N, c): a leaving
// notice naming the frame 200 ahead is `u8:244,u32:c+200`. With --start-after a host starts
// that many milliseconds after every machine first held a slot, with whoever is still in the
// lobby then, so a lobby message has time to go, a leaving one among them.
//
// With --trace the library's debug output goes to standard error, each line led by the wall
// clock's time and the frame (`05:24:45.777 f30 u2 is gone; ...`), so the traces of the
// machines of one match can be laid side by side; a step that came more than 100 ms after the
// one before (a machine held up) says so: `held up 697 ms`.
//
// Usage: netpeer (--host PORT | --join IP:PORT) [--machines N] [--frames N] [--seed S]
//                [--chat FRAME:TEXT]... [--leave-at FRAME] [--hang-at FRAME] [--limit-ms MS]
//                [--delay N] [--password P] [--game-name N] [--game-version V] [--slots N]
//                [--players N] [--paced] [--tcp] [--strict] [--release-on-ack] [--trace]
//                [--progress] [--send WHEN:TO:FIELDS]... [--start-after MS]
//        netpeer --help
//
// --help prints the usage on standard output and ends with status 0; a command line it cannot
// read prints it on standard error and ends with status 2.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lockstep/flow_globals.h"
#include "lockstep/globals.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "lockstep/random.h"
#include "lockstep/setup.h"
#include "lockstep/text.h"
#include "net/drivers.h"
#include "net/link_io.h"
#include "net/lobby.h"
#include "net/lobby_online.h"
#include "net/match.h"
#include "net/net.h"
#include "runtime/buffer.h"
#include "runtime/clock.h"
#include "runtime/debug.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/network.h"
#include "runtime/object.h"
#include "runtime/room.h"
#include "runtime/world.h"

namespace {

struct Options {
    int host_port = -1;
    std::string join_ip;
    int join_port = -1;
    int machines = 2;
    double frames = 1000;
    unsigned seed = 1;
    std::vector<std::pair<double, std::string>> chats;
    double leave_at = -1;
    double hang_at = -1;  // stop dead there, as a machine that died, until killed
    double limit_ms = 60000;
    double delay = -1;
    bool quiet_trace = true;
    std::string password;
    std::string game_name;
    double game_version = -1;
    int slots = -1;
    int players = 1;  // players on this machine (the host's), each in a slot of its own
    bool paced = false;
    bool tcp = false;
    bool strict = false;
    bool release_on_ack = false;
    bool progress = false;
    bool help = false;
    struct Send {
        bool in_lobby = false;
        double at = 0;  // the frame, or the milliseconds after the uid came
        std::string to;
        std::vector<std::pair<std::string, std::string>> fields;  // type, value
        bool sent = false;
    };
    std::vector<Send> sends;
    double start_after_ms = 0;
};
Options g_opt;

// What the match has played so far, folded into one number every machine must share.
std::uint32_t g_check = 2166136261u;
void fold(double v) {
    const auto x = static_cast<std::uint32_t>(static_cast<std::int64_t>(v));
    for (int i = 0; i < 4; ++i) {
        g_check ^= (x >> (8 * i)) & 0xffu;
        g_check *= 16777619u;
    }
}

std::mt19937 g_keys;
bool g_started = false;
bool g_done = false;
double g_next_links = 0;
double g_next_progress = 0;
long long g_bytes_at_start = 0;
// Frames played, and those played on schedule: a frame's share of room steps (or fewer) after
// the one before, or after the start. The steps are counted here, not read off the pacing
// counter: its catch-up adds whole milliseconds less a leftover carried from frame to frame,
// so a frame played at its second step finds the counter at 2 or at 3 as the ticks fall.
long long g_advanced = 0;
long long g_on_time = 0;
long long g_steps_since_frame = 0;

void print_end(double frame) {
    std::printf("schedule %lld %lld\n", g_advanced, g_on_time);
    std::printf("end %.0f %" PRIu32 " %lld\n", frame, g_check,
                rt::network_bytes_sent() - g_bytes_at_start);
    std::fflush(stdout);
}

const int kKeys[] = {rt::vk_left, rt::vk_right, rt::vk_up, rt::vk_down, 'X', 'Z'};

void print_links() {
    std::printf("links %zu", g_dp_net_current_list.size());
    for (const dp_link_ref& l : g_dp_net_current_list) std::printf(" %.0f:%.0f", l->uid, l->rtt);
    std::printf("\n");
    std::fflush(stdout);
}

// A field's value: a number, or the frame this machine stands on plus or less N.
double field_value(const std::string& v) {
    if (!v.empty() && v[0] == 'c') return g_dp_current_frame + std::atof(v.c_str() + 1);
    return std::strtod(v.c_str(), nullptr);
}

// The hostile player's messages whose moment has come (--send).
void send_due(bool in_match, double now_or_frame) {
    for (Options::Send& m : g_opt.sends) {
        if (m.sent || m.in_lobby == in_match || now_or_frame < m.at) continue;
        m.sent = true;
        const int b = rt::buffer_create(64, rt::buffer_grow, 1);
        for (const auto& [type, value] : m.fields) {
            const double v = field_value(value);
            const int t = type == "u8"    ? rt::buffer_u8
                          : type == "u16" ? rt::buffer_u16
                          : type == "u32" ? rt::buffer_u32
                                          : rt::buffer_s32;
            rt::buffer_write(b, t, v);
        }
        const int size = rt::buffer_tell(b);
        for (const dp_link_ref& l : std::vector<dp_link_ref>(g_dp_net_current_list)) {
            const bool host = l == g_dp_net_server_link;
            if (m.to == "all" || (m.to == "host") == host) dp_link_send(l, b, size);
        }
        rt::buffer_delete(b);
        std::printf("sent %s %.0f\n", m.to.c_str(), g_dp_current_frame);
        std::fflush(stdout);
    }
}

void on_start() {
    rt::room_speed = g_dp_framerate * g_dp_frequency;
    g_started = true;
    g_steps_since_frame = 0;
    g_bytes_at_start = rt::network_bytes_sent();
    print_links();
    std::printf("slots");
    for (const dp_player_ref& p : g_dp_player_list) std::printf(" %.0f", p ? p->uid : -1.0);
    std::printf("\n");
    // The generator's state is shared: its next draw is the same on every machine.
    std::printf("start %.0f\n", std::floor(dp_random() * 1000000));
    std::fflush(stdout);
}

// At its last frame a machine stays until its peers have acknowledged what it sent up to
// then (its last inputs among it): quitting at once could take lost frames with it, and the
// others would never reach the last frame. Bounded, whatever the others do.
constexpr double kLingerMs = 5000;
double g_linger_until = -1;
std::vector<std::pair<dp_link_ref, std::int64_t>> g_owed;

void linger() {
    g_linger_until = rt::current_time() + kLingerMs;
    g_owed.clear();
    for (const dp_link_ref& l : g_dp_net_current_list) g_owed.emplace_back(l, l->send_sequence);
}

bool lingered() {
    if (rt::current_time() > g_linger_until) return true;
    for (const auto& [link, sequence] : g_owed) {
        if (!link->destroyed && link->sent_head < sequence) return false;
    }
    return true;
}

void on_frame() {
    const double frame = g_dp_current_frame;
    ++g_advanced;
    if (g_steps_since_frame <= g_dp_frequency / g_dp_time_scale + 1e-9) ++g_on_time;
    g_steps_since_frame = 0;
    const int n = static_cast<int>(g_dp_player_list.size());
    fold(frame);
    for (int i = 0; i < n; ++i) {
        const dp_player_ref p = dp_player_at(i);
        if (!p || !p->currentState) {
            fold(-1);
            continue;
        }
        for (double b : p->currentState->buttons) fold(b);
        const std::string t = dp_text_get(i);
        if (!t.empty()) std::printf("chat %.0f %d %s\n", frame, i, t.c_str());
    }
    fold(std::floor(dp_random() * 1000));
    for (const auto& [at, text] : g_opt.chats) {
        if (at == frame) dp_text_send(text);
    }
    send_due(true, frame);
    if (g_opt.hang_at >= 0 && frame >= g_opt.hang_at) {
        // Silent from here on, whatever the test takes to kill it: the others see a machine
        // die at a known frame, however fast or slow this machine ran.
        std::printf("hung %.0f\n", frame);
        std::fflush(stdout);
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (g_opt.leave_at >= 0 && frame >= g_opt.leave_at) {
        print_end(frame);
        g_done = true;
        rt::world_end_now();
    } else if (frame >= g_opt.frames && !g_done) {
        print_end(frame);
        g_done = true;
        linger();
    }
}

void on_departure(int slot) {
    std::printf("left %.0f %d\n", g_dp_current_frame, slot);
    std::fflush(stdout);
}

void on_desync() {
    std::printf("desync %.0f\n", g_dp_current_frame);
    std::fflush(stdout);
}

void on_error(const std::string& key, const std::string&, double) {
    std::printf("error %s\n", key.c_str());
    std::fflush(stdout);
    g_done = true;
    rt::world_end_now();
}

void on_state_hash(int buffer) {
    rt::buffer_write(buffer, rt::buffer_u32, g_check);
}

void on_end() {}


class Host : public rt::Instance {
  public:
    void on_create() override {
        dp_game_handlers h;
        h.start = on_start;
        h.step = on_frame;
        h.desync = on_desync;
        h.departure = on_departure;
        h.lobby_error = on_error;
        dp_setup(h);
        g_dp_flow_on_state_hash = on_state_hash;
        g_dp_flow_on_end = on_end;
        dp_event_create(this);
        if (g_opt.quiet_trace) {
            g_dp_debug_state = 0;
            g_dp_debug_rel = 0;
            g_dp_debug_warnings = 0;
        }
        if (!g_opt.game_name.empty()) g_dp_game_name = g_opt.game_name;
        g_dp_use_tcp = g_opt.tcp;
        g_dp_net_bare_wire = g_opt.strict;
        g_dp_net_release_on_ack = g_opt.release_on_ack;
        if (g_opt.game_version >= 0) g_dp_game_version = g_opt.game_version;
        bool ok = false;
        if (g_opt.host_port >= 0) {
            ok = dp_host(g_opt.host_port, g_opt.password);
            if (ok) {
                if (g_opt.slots > 0) dp_player_set_count(g_opt.slots);
                for (int i = 1; i < g_opt.players; ++i) dp_lobby_slot_occupy(i);
                if (g_opt.delay >= 1) dp_lobby_set_input_delay(g_opt.delay);
                // With --host 0 the system chose the port: say which.
                std::printf("ready %d\n", rt::network_local_port(*g_dp_net_server_socket));
            }
        } else {
            ok = dp_join(g_opt.join_ip, g_opt.join_port, g_opt.password);
            // Where the others see this machine: a test that speaks for it needs the port.
            if (ok && g_dp_net_server_link && g_dp_net_server_link->socket) {
                std::printf("bound %d\n",
                            rt::network_local_port(*g_dp_net_server_link->socket));
            }
        }
        if (!ok) {
            std::printf("error cannot_open\n");
            g_done = true;
            rt::world_end_now();
        }
        std::fflush(stdout);
    }
    void on_begin_step() override {
        // A pacing step: the frame it may play is counted in on_frame.
        if (g_dp_flow_is_active) ++g_steps_since_frame;
        dp_event_begin_step();
        const double now = rt::current_time();
        if (g_linger_until >= 0 && lingered()) {
            g_linger_until = -1;
            rt::world_end_now();
        }
        if (now > g_opt.limit_ms && !g_done) {
            std::printf("error time_limit\n");
            std::fflush(stdout);
            g_done = true;
            rt::world_end_now();
        }
        if (g_opt.progress && g_started && now >= g_next_progress) {
            g_next_progress = now + 1000;
            double rtt = -1;
            for (const dp_link_ref& l : g_dp_net_current_list) rtt = std::max(rtt, l->rtt);
            std::printf("frame %.0f %.0f\n", g_dp_current_frame, rtt);
            std::fflush(stdout);
        }
        if (now >= g_next_links && !g_started) {
            g_next_links = now + 1000;
            if (g_dp_lobby_isActive) print_links();
        }
        if (g_printed_uid && !g_started) send_due(false, now - g_uid_at);
        if (g_dp_local_uid != 0 && !g_printed_uid) {
            g_printed_uid = true;
            g_uid_at = now;
            std::printf("uid %.0f\n", g_dp_local_uid);
            std::fflush(stdout);
        }
        // The host starts once every machine holds a slot and every pair has measured its trip
        // times for a while: a client's report that came before it heard of the last newcomer
        // says nothing of its link to that one.
        const bool full = dp_player_count_active() >= g_opt.machines + g_opt.players - 1;
        const bool ready = full && links_measured();
        if (!ready) g_measured_since = -1;
        else if (g_measured_since < 0) g_measured_since = now;
        if (full && g_full_at < 0) g_full_at = now;
        // With --start-after the host starts that long after the lobby was first full, with
        // whoever is left by then.
        const bool due = g_opt.start_after_ms > 0
                             ? g_full_at >= 0 && now - g_full_at >= g_opt.start_after_ms
                             : ready && now - g_measured_since >= kMeasuredForMs;
        if (g_opt.host_port >= 0 && !g_dp_flow_is_active && !g_start_sent && due) {
            g_start_sent = dp_start();
        }
    }
    void on_room_start() override { dp_event_room_start(); }
    void on_networking(const rt::NetworkEvent& e) override { dp_event_network(e); }
    void on_game_end() override { dp_event_game_end(); }

  private:
    // Every pair measures its trip times before the match, so the test can see the mesh: the
    // host's own links are measured, and each client's report says its links are (a report
    // below 0 is the mask of the slots it has not measured yet).
    static bool links_measured() {
        for (const dp_link_ref& l : g_dp_net_current_list) {
            if (l->rtt < 0 || l->mtt < 0) return false;
        }
        return true;
    }
    static constexpr double kMeasuredForMs = 200;
    bool g_printed_uid = false;
    double g_uid_at = 0;
    bool g_start_sent = false;
    double g_measured_since = -1;
    double g_full_at = -1;
};

// A line of debug output with the time and the frame (--trace).
void trace_line(std::string_view text) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    std::fprintf(stderr, "%02d:%02d:%02d.%03ld f%.0f %.*s\n", local.tm_hour, local.tm_min,
                 local.tm_sec, now.tv_nsec / 1000000, g_dp_current_frame,
                 static_cast<int>(text.size()), text.data());
}

// Says when a step comes long after the one before (--trace).
constexpr auto kHeldUp = std::chrono::milliseconds(100);

// WHEN:TO:FIELDS (see --send above).
bool parse_send(const std::string& v) {
    const size_t a = v.find(':');
    const size_t b = a == std::string::npos ? a : v.find(':', a + 1);
    if (b == std::string::npos) return false;
    Options::Send m;
    std::string when = v.substr(0, a);
    if (when.rfind("lobby+", 0) == 0) {
        m.in_lobby = true;
        when = when.substr(6);
    }
    if (when.empty() || when.find_first_not_of("0123456789") != std::string::npos) return false;
    m.at = std::atof(when.c_str());
    m.to = v.substr(a + 1, b - a - 1);
    if (m.to != "host" && m.to != "peers" && m.to != "all") return false;
    std::string rest = v.substr(b + 1);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string field = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        const size_t colon = field.find(':');
        if (colon == std::string::npos) return false;
        const std::string type = field.substr(0, colon);
        if (type != "u8" && type != "u16" && type != "u32" && type != "s32") return false;
        m.fields.emplace_back(type, field.substr(colon + 1));
    }
    if (m.fields.empty()) return false;
    g_opt.sends.push_back(std::move(m));
    return true;
}

bool parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--help") {
            g_opt.help = true;
            return true;
        } else if (a == "--host") {
            g_opt.host_port = std::atoi(next().c_str());
        } else if (a == "--join") {
            const std::string v = next();
            const size_t colon = v.rfind(':');
            if (colon == std::string::npos) return false;
            g_opt.join_ip = v.substr(0, colon);
            g_opt.join_port = std::atoi(v.c_str() + colon + 1);
        } else if (a == "--machines") {
            g_opt.machines = std::atoi(next().c_str());
        } else if (a == "--frames") {
            g_opt.frames = std::atof(next().c_str());
        } else if (a == "--seed") {
            g_opt.seed = static_cast<unsigned>(std::strtoul(next().c_str(), nullptr, 10));
        } else if (a == "--chat") {
            const std::string v = next();
            const size_t colon = v.find(':');
            if (colon == std::string::npos) return false;
            g_opt.chats.emplace_back(std::atof(v.substr(0, colon).c_str()), v.substr(colon + 1));
        } else if (a == "--leave-at") {
            g_opt.leave_at = std::atof(next().c_str());
        } else if (a == "--hang-at") {
            g_opt.hang_at = std::atof(next().c_str());
        } else if (a == "--limit-ms") {
            g_opt.limit_ms = std::atof(next().c_str());
        } else if (a == "--delay") {
            g_opt.delay = std::atof(next().c_str());
        } else if (a == "--password") {
            g_opt.password = next();
        } else if (a == "--game-name") {
            g_opt.game_name = next();
        } else if (a == "--game-version") {
            g_opt.game_version = std::atof(next().c_str());
        } else if (a == "--players") {
            g_opt.players = std::atoi(next().c_str());
        } else if (a == "--slots") {
            g_opt.slots = std::atoi(next().c_str());
        } else if (a == "--paced") {
            g_opt.paced = true;
        } else if (a == "--tcp") {
            g_opt.tcp = true;
        } else if (a == "--strict") {
            g_opt.strict = true;
        } else if (a == "--release-on-ack") {
            g_opt.release_on_ack = true;
        } else if (a == "--trace") {
            g_opt.quiet_trace = false;
        } else if (a == "--progress") {
            g_opt.progress = true;
        } else if (a == "--start-after") {
            g_opt.start_after_ms = std::atof(next().c_str());
        } else if (a == "--send") {
            if (!parse_send(next())) return false;
        } else {
            return false;
        }
    }
    return g_opt.host_port >= 0 || g_opt.join_port >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: netpeer (--host PORT | --join IP:PORT) [--machines N] [--frames N] "
        "[--seed S] [--chat FRAME:TEXT] [--leave-at FRAME] [--hang-at FRAME] "
        "[--limit-ms MS] [--delay N] [--password P] [--game-name N] "
        "[--game-version V] [--slots N] [--players N] [--paced] [--tcp] [--strict] "
        "[--release-on-ack] [--trace] [--progress] [--send WHEN:TO:FIELDS] "
        "[--start-after MS]\n"
        "       netpeer --help\n";
    if (!parse(argc, argv)) {
        std::fputs(usage, stderr);
        return 2;
    }
    if (g_opt.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    g_keys.seed(g_opt.seed);
    if (g_opt.quiet_trace) {
        rt::debug_set_sink([](std::string_view) {});
    } else {
        rt::debug_set_trace_file("/dev/null");
        rt::debug_set_sink(trace_line);
    }
    dp_net_install();
    rt::renderer_set_rasterize(false);
    rt::object_register<Host>({.index = 0, .name = "obj_dp", .persistent = true});
    rt::Room room;
    room.index = 0;
    room.name = "rm_match";
    room.instances = {{"obj_dp", 0, 0, ""}};
    rt::room_add(room);
    rt::Room next = room;
    next.index = 1;
    next.instances = {};
    rt::room_add(next);
    std::string error;
    if (!rt::world_start(error)) {
        std::fprintf(stderr, "netpeer: %s\n", error.c_str());
        return 1;
    }
    auto due = std::chrono::steady_clock::now();
    auto stepped = due;
    while (!rt::world_ended()) {
        const auto step_at = std::chrono::steady_clock::now();
        if (!g_opt.quiet_trace && step_at - stepped > kHeldUp) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(step_at - stepped);
            rt::show_debug_message("held up " + std::to_string(ms.count()) + " ms");
        }
        stepped = step_at;
        // Random keys, held for a few steps each so the lock-step polls see them.
        if (g_started) {
            const int key = kKeys[g_keys() % std::size(kKeys)];
            rt::devices_key(key, g_keys() % 2 == 0);
        }
        rt::devices_latch();
        rt::world_step();
        if (g_opt.paced) {
            // The game's own pace: room_speed steps per second.
            due += std::chrono::microseconds(static_cast<long>(1e6 / rt::room_speed));
            const auto now = std::chrono::steady_clock::now();
            if (due < now - std::chrono::milliseconds(250)) due = now;
            std::this_thread::sleep_until(due);
        }
    }
    rt::world_reset();
    return 0;
}
