// A small matchmaking hub for tests, over the game's own link layer: it welcomes every machine
// that asks to join it, lists the public games, finds private games by name and introduces a
// joiner to the host (a punch request to the host and a punch of the joiner's address), and
// withdraws a game when its host stops hosting or leaves. It ends after a number of seconds.
//
//   hub_server [--port N] [--seconds N] [--refuse CODE] [--motd TEXT] [--counts TOTAL,SEEKING]
//
// --port 0 (the default) takes a port the system picks; the hub writes the port it listens on
// as its first line of output, then one line per thing it did ("welcome 1 127.0.0.1:40000",
// "public 1 Den", "withdraw 1", ...). --refuse answers every join with that error code instead
// of a welcome. --motd and --counts are sent after each welcome.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "command_line.h"
#include "lockstep/globals.h"
#include "lockstep/init.h"
#include "lockstep/queries.h"
#include "net/link_io.h"
#include "net/messages.h"
#include "runtime/buffer.h"
#include "runtime/debug.h"
#include "runtime/network.h"

namespace {

using toolcli::number;
using toolcli::usage;

using Clock = std::chrono::steady_clock;

constexpr double kMaxSeconds = 600;
constexpr std::size_t kMaxClients = 256;
constexpr double kAskFirstFrameMs = 100;
// A punch request carries a tag the client only echoes; ours names the hub.
constexpr const char* kPunchTag = "hub";

struct Options {
    int port = 0;
    double seconds = 60;
    int refuse = 0;
    std::string motd;
    long total = -1, seeking = -1;
};

struct Client {
    dp_link_ref link;
    double uid = 0;
    bool welcomed = false;
    std::string title;  // a public game's title, "" when none
    std::string name;   // a private game's name, "" when none
    double asked_at = 0;  // when we last asked for its first frame
};

std::map<std::pair<std::string, int>, Client> g_clients;
int g_socket = -1;
double g_next_uid = 1;

Options parse(int argc, char** argv) {
    toolcli::g_tool = "hub_server";
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&] { return toolcli::value(argc, argv, i); };
        if (a == "--port") {
            o.port = static_cast<int>(number(value(), 0, 65535));
        } else if (a == "--seconds") {
            o.seconds = number(value(), 0, kMaxSeconds);
        } else if (a == "--refuse") {
            o.refuse = static_cast<int>(number(value(), 1, 255));
        } else if (a == "--motd") {
            o.motd = value();
        } else if (a == "--counts") {
            const std::string t = value();
            const auto comma = t.find(',');
            if (comma == std::string::npos) usage("--counts is TOTAL,SEEKING");
            o.total = static_cast<long>(number(t.substr(0, comma).c_str(), 0, 1e9));
            o.seeking = static_cast<long>(number(t.substr(comma + 1).c_str(), 0, 1e9));
        } else {
            usage(("unknown option " + a).c_str());
        }
    }
    return o;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

Client* client_of(const dp_link& link) {
    const auto it = g_clients.find({link.url, static_cast<int>(link.port)});
    return it == g_clients.end() ? nullptr : &it->second;
}

std::string where(const Client& c) {
    return c.link->url + ":" + std::to_string(static_cast<int>(c.link->port));
}

void begin(int code) {
    rt::buffer_seek(g_dp_out, rt::buffer_seek_start, 0);
    rt::buffer_write(g_dp_out, rt::buffer_u8, code);
}

void send(const Client& c) {
    dp_link_send(c.link, g_dp_out);
}

void send_entry(const Client& to, const Client& game) {
    begin(msg_hub_entry);
    rt::buffer_write(g_dp_out, rt::buffer_s32, game.uid);
    rt::buffer_write(g_dp_out, rt::buffer_string, game.title);
    rt::buffer_write(g_dp_out, rt::buffer_string, game.link->url);
    rt::buffer_write(g_dp_out, rt::buffer_s32, game.link->port);
    send(to);
}

// The host's public game leaves every list; its private name is free again.
void withdraw(Client& host) {
    const bool listed = !host.title.empty();
    host.title.clear();
    host.name.clear();
    if (!listed) return;
    say("withdraw " + std::to_string(static_cast<int>(host.uid)));
    for (auto& [key, c] : g_clients) {
        if (!c.welcomed || &c == &host) continue;
        begin(msg_hub_host_stop);
        rt::buffer_write(g_dp_out, rt::buffer_s32, host.uid);
        send(c);
    }
}

void auth(Client& c, int b, const Options& o) {
    rt::buffer_read_string(b);  // game
    rt::buffer_read(b, rt::buffer_u32);
    rt::buffer_read_string(b);  // password
    const double uid = rt::buffer_read(b, rt::buffer_s32);
    if (rt::buffer_overrun(b) || c.welcomed || uid != -1) return;
    if (o.refuse) {
        begin(msg_error);
        rt::buffer_write(g_dp_out, rt::buffer_u8, o.refuse);
        send(c);
        say("refuse " + where(c));
        return;
    }
    c.uid = g_next_uid++;
    c.welcomed = true;
    c.link->uid = c.uid;
    begin(msg_hub_welcome);
    rt::buffer_write(g_dp_out, rt::buffer_s32, c.uid);
    send(c);
    say("welcome " + std::to_string(static_cast<int>(c.uid)) + " " + where(c));
    if (!o.motd.empty()) {
        begin(msg_hub_motd);
        rt::buffer_write(g_dp_out, rt::buffer_string, o.motd);
        send(c);
    }
    if (o.total >= 0) {
        begin(msg_hub_counts);
        rt::buffer_write(g_dp_out, rt::buffer_u32, static_cast<double>(o.total));
        rt::buffer_write(g_dp_out, rt::buffer_u32, static_cast<double>(o.seeking));
        send(c);
    }
}

void join_private(Client& joiner, const std::string& name) {
    Client* host = nullptr;
    for (auto& [key, c] : g_clients) {
        if (c.welcomed && !name.empty() && c.name == name) host = &c;
    }
    begin(msg_hub_join_private);
    rt::buffer_write(g_dp_out, rt::buffer_string, name);
    rt::buffer_write(g_dp_out, rt::buffer_bool, host ? 1 : 0);
    if (!host) {
        send(joiner);
        say("no-game " + name);
        return;
    }
    rt::buffer_write(g_dp_out, rt::buffer_s32, host->uid);
    rt::buffer_write(g_dp_out, rt::buffer_string, host->link->url);
    rt::buffer_write(g_dp_out, rt::buffer_s32, host->link->port);
    send(joiner);
    // The host opens its way towards the joiner, both ways the client knows.
    begin(msg_hub_punch);
    rt::buffer_write(g_dp_out, rt::buffer_s32, joiner.uid);
    rt::buffer_write(g_dp_out, rt::buffer_string, joiner.link->url);
    rt::buffer_write(g_dp_out, rt::buffer_s32, joiner.link->port);
    rt::buffer_write(g_dp_out, rt::buffer_string, kPunchTag);
    send(*host);
    begin(msg_hub_considering);
    rt::buffer_write(g_dp_out, rt::buffer_string, joiner.link->url);
    rt::buffer_write(g_dp_out, rt::buffer_s32, joiner.link->port);
    send(*host);
    say("introduce " + std::to_string(static_cast<int>(joiner.uid)) + " " +
        std::to_string(static_cast<int>(host->uid)) + " " + name);
}

const Options* g_options = nullptr;

void handle(const dp_link_ref& link, int b) {
    Client* c = client_of(*link);
    if (!c) return;
    const int code = static_cast<int>(rt::buffer_read(b, rt::buffer_u8));
    if (code == msg_auth) {
        auth(*c, b, *g_options);
        return;
    }
    if (!c->welcomed) return;
    switch (code) {
        case msg_hub_refresh:
            begin(msg_hub_clear);
            send(*c);
            for (auto& [key, game] : g_clients) {
                if (game.welcomed && !game.title.empty()) send_entry(*c, game);
            }
            say("list " + std::to_string(static_cast<int>(c->uid)));
            return;
        case msg_hub_host_public: {
            const std::string title = rt::buffer_read_string(b);
            if (rt::buffer_overrun(b) || title.empty()) return;
            c->title = title;
            say("public " + std::to_string(static_cast<int>(c->uid)) + " " + title);
            return;
        }
        case msg_hub_host_private: {
            const std::string name = rt::buffer_read_string(b);
            if (rt::buffer_overrun(b)) return;
            bool taken = name.empty();
            for (auto& [key, other] : g_clients) taken = taken || (&other != c && other.name == name);
            if (!taken) c->name = name;
            begin(msg_hub_host_private);
            rt::buffer_write(g_dp_out, rt::buffer_string, name);
            rt::buffer_write(g_dp_out, rt::buffer_bool, taken ? 0 : 1);
            send(*c);
            say(std::string(taken ? "name-taken " : "private ") + std::to_string(static_cast<int>(c->uid)) +
                " " + name);
            return;
        }
        case msg_hub_host_stop:
            say("stop " + std::to_string(static_cast<int>(c->uid)));
            withdraw(*c);
            return;
        case msg_hub_join_private: {
            const std::string name = rt::buffer_read_string(b);
            if (!rt::buffer_overrun(b)) join_private(*c, name);
            return;
        }
        case msg_hub_counts:
            say("seeking " + std::to_string(static_cast<int>(c->uid)) + " " +
                std::to_string(static_cast<int>(rt::buffer_read(b, rt::buffer_bool))));
            return;
        case msg_hub_punch:
            say("punched " + std::to_string(static_cast<int>(c->uid)));
            return;
        case msg_leaving:
            say("leave " + std::to_string(static_cast<int>(c->uid)));
            withdraw(*c);
            dp_link_destroy(c->link, false);
            return;
        default:
            return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    g_options = &o;
    rt::debug_set_trace_file("/dev/null");
    dp_init();
    g_dp_debug_state = g_dp_debug_rel = 0;
    g_socket = rt::network_create_socket_ext(rt::network_socket_udp, o.port);
    if (g_socket < 0) {
        std::fprintf(stderr, "hub_server: cannot bind port %d\n", o.port);
        return 1;
    }
    say(std::to_string(rt::network_local_port(g_socket)));
    g_dp_link_handlers[g_dp_link_CTR_CURRENT] = handle;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(o.seconds));
    while (Clock::now() < end) {
        rt::network_poll([](const rt::NetworkEvent& e) {
            if (e.type != rt::network_type_data || e.id != g_socket) return;
            const std::pair<std::string, int> key{e.ip, e.port};
            auto it = g_clients.find(key);
            if (it != g_clients.end() && it->second.link->destroyed) {
                g_clients.erase(it);  // a machine that left and came back starts afresh
                it = g_clients.end();
            }
            if (it == g_clients.end()) {
                if (g_clients.size() >= kMaxClients) return;
                Client c;
                c.link = dp_link_create(g_socket, e.ip, e.port);
                c.link->role = g_dp_link_CTR_CURRENT;
                it = g_clients.emplace(key, std::move(c)).first;
            }
            const dp_link_ref link = it->second.link;
            dp_link_handle(link, e.buffer, e.size);
        });
        for (auto& [key, c] : g_clients) {
            dp_link_update(c.link);
            // A machine we hear from without its first frame (its join request was lost, and
            // it has no timer to send it again) is asked for it.
            if (!c.welcomed && !c.link->destroyed && c.link->receive_sequence == 0 &&
                dp_getTimer() - c.asked_at > kAskFirstFrameMs) {
                c.asked_at = dp_getTimer();
                rt::buffer_seek(g_dp_out, rt::buffer_seek_start, 0);
                rt::buffer_write(g_dp_out, rt::buffer_u8, msg_resend_from);
                rt::buffer_write(g_dp_out, rt::buffer_u32, 0);
                dp_link_sendRaw(*c.link, g_dp_out);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}
