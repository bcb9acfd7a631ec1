#include "game/callbacks.h"

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "game/globals.h"
#include "game/multiplay.h"
#include "game/setup_buffer.h"
#include "game/trace.h"
#include "game/uber_cont.h"
#include "hud/chat.h"
#include "input/scheme.h"
#include "lockstep/flow.h"
#include "lockstep/globals.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "lockstep/text.h"
#include "runtime/room.h"
#include "runtime/world.h"

namespace {

struct Departure {
    int slot;
    std::string alias;
};
// Departures waiting for the next played frame.
std::vector<Departure> g_departures;

// The scheme record of an index of the control-scheme tables; null (the default bindings)
// for a negative index.
std::shared_ptr<dp_scheme> scheme_at(double index) {
    const dp_scheme_find_result r = dp_scheme_find(index, 1);
    if (const auto* s = std::get_if<std::shared_ptr<dp_scheme>>(&r)) return *s;
    return nullptr;
}

void depart(const Departure& d) {
    multiplay_remove_players(d.slot);
    scrChatAdd(d.alias + " has left the game.");
}

}  // namespace

dp_game_handlers game_handlers() {
    dp_game_handlers h;
    h.lobby_text = dp_handle_lobby_text;
    h.start = dp_handle_start;
    h.step = dp_handle_step;
    h.desync = dp_handle_desync;
    h.departure = dp_handle_departure;
    return h;
}

void dp_handle_start() {
    g_departures.clear();
    const int n = static_cast<int>(dp_get_players());
    for (int i = 0; i < n; ++i) dp_skin.set(i, -1);

    if (dp_get_players() == 1) {
        dp_player_set_scheme(0, scheme_at(scheme_single));
    } else {
        // By slot number, not by the player's place among this machine's players.
        for (int i = 0; i < n; ++i) {
            if (dp_player_is_local(i)) dp_player_set_scheme(i, scheme_at(scheme_multi.get(i)));
        }
    }

    match_rules_reset();

    // The newest unlock is worn or given once, by the next Player or crate; in an online match
    // that would happen on this machine alone and the peers' games would part.
    if (dp_get_is_online()) {
        if (UberCont* uc = rt::first<UberCont>()) {
            uc->newwep = 0;
            uc->newchar = 0;
        }
    }

    scrChatClear();
    rt::room_speed = g_dp_framerate * g_dp_frequency;
}

void dp_handle_step() {
    const std::vector<Departure> gone = std::move(g_departures);
    g_departures.clear();
    for (const Departure& d : gone) depart(d);

    const int n = static_cast<int>(dp_get_players());
    for (int i = 0; i < n; ++i) {
        const int count = static_cast<int>(dp_buffer_count(i));
        for (int k = 0; k < count; ++k) setup_buffer_apply(i, k, n);
        const std::string t = dp_text_get(i);
        if (!t.empty()) scrChatAdd(dp_player_get_alias(i) + ":" + t);
    }
}

void dp_handle_desync() {
    scrChatAdd("Desync!");
    // Also in the debug output, with the frame, so a player's report (and a test) can show
    // where the machines parted.
    trace("Desync at frame", g_dp_current_frame);
}

void dp_handle_departure(int slot) {
    Departure d{slot, dp_player_get_alias(slot)};
    if (dp_get_is_playing()) {
        g_departures.push_back(std::move(d));
    } else {
        depart(d);
    }
}

void dp_handle_lobby_text(const std::string&, double, double) {}
