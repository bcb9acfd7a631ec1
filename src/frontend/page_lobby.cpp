// The lobby page: the input delay of an online lobby, one line per slot and, for the machine
// that owns the lobby, Start. Every label is rebuilt each frame from the library's lobby.
#include <cmath>
#include <string>

#include "frontend/menu_engine.h"
#include "frontend/menu_objects.h"
#include "frontend/menu_pages.h"
#include "game/globals.h"
#include "lockstep/globals.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "net/lobby.h"
#include "net/match.h"
#include "net/net.h"
#include "net/trip_time.h"
#include "runtime/real.h"
#include "runtime/strings.h"

namespace {

// The delay is counted in frames, so dividing by the frame rate gives seconds. At 30 frames per
// second, a delay of 2 is 66.67 ms and comes back as 67.
double delay_ms() {
    return rt::round(dp_get_delay() / g_dp_framerate * 1000);
}

std::string delay_item(MetaMenu& self, double action, bool server) {
    self.menu_type = server ? item_selector : item_inactive;
    if (action != 0) {
        dp_lobby_set_input_delay(dp_get_delay() + (action < 0 ? -1 : 1));
        return "";
    }
    const double ms = delay_ms();
    std::string label = "Input delay: " + rt::string(ms) + "ms";
    // A round trip longer than twice the delay means a one-way trip longer than the delay.
    for (double i = 0; i < dp_get_players(); ++i) {
        // The test uses the rounded delay: at 67 ms a round trip of 134 passes and 135 is marked.
        // A negative trip time, which latency() shows as "no connection", raises no warning.
        if (dp_player_is_remote(i) && dp_player_get_rtt(i) > 2 * ms) {
            label += "[!]";
            self.menu_caption = "Delay is too low!";
            break;
        }
    }
    return label;
}

// Shows one-way times, half of each round trip rounded down: an rtt of 85 with an mtt of 130 gives
// "42ms; 65ms max". The second figure appears only when it exceeds the first.
std::string latency(double slot) {
    const double rtt = dp_player_get_rtt(slot);
    if (rtt < 0) return "no connection";
    std::string s = rt::string(std::floor(rtt / 2)) + "ms";
    const double mtt = dp_player_get_mtt(slot);
    if (mtt < 0) {
        s += "; missing links";
    } else if (mtt > rtt) {
        s += "; " + rt::string(std::floor(mtt / 2)) + "ms max";
    }
    return s;
}

// The remote test comes first, so the scheme steps below it act only on slots that are empty or
// played on this machine.
std::string slot_item(MetaMenu& self, double k, double action, bool online, bool server) {
    const std::string head = "P" + rt::string(k + 1) + ": ";
    if (dp_player_is_remote(k)) {
        self.menu_type = server ? item_button : item_inactive;
        if (action > 0.5 && server) dp_player_drop(k);
        return menu_label_fit(self, head, dp_player_get_alias(k),
                              " (" + latency(k) +
                                  (server && self.menu_selected ? "; kick?" : "") + ")");
    }
    self.menu_type = item_selector;
    const double schemes = menu_scheme_count();
    if (dp_player_is_empty(k)) {
        if (action != 0) {
            dp_lobby_slot_occupy(k);
            // Stepping left into an empty slot starts at the last scheme, any other action at the
            // first, so Empty acts as one more position in the cycle.
            scheme_multi.set(k, action < 0 ? schemes - 1 : 0);
        }
        return head + "Empty" + (self.menu_selected ? " (occupy?)" : "");
    }
    if (action != 0) {
        // Stepping past either end of the schemes gives the slot up.
        const double v = scheme_multi.get(k) + (action < 0 ? -1 : 1);
        if (v < 0 || v >= schemes) {
            dp_lobby_slot_release(k);
        } else {
            scheme_multi.set(k, v);
        }
        return "";
    }
    const std::string name = menu_scheme_name(scheme_multi.get(k));
    return online ? menu_label_fit(self, head + "You (", name, ")")
                  : menu_label_fit(self, head, name, "");
}

// The lock is read before dp_start(), so the confirming frame still says "Start". Once locked,
// further confirms do nothing.
std::string start_item(double action) {
    const bool locked = dp_lobby_get_is_locked();
    if (action > 0.5 && !locked) dp_start();
    return locked ? "Starting..." : "Start";
}

}  // namespace

// Rows are numbered by counting up through those present. Online with two slots, the server has
// the delay at 0, slots at 1 and 2, and Start at 3. A negative item matches no row, so the count
// reaches 4 and is returned as the page's length.
MenuReply scrMenuLobby(MetaMenu& self, double item, double action) {
    const double total = dp_player_count_total();
    const bool online = dp_get_is_online();
    const bool server = dp_get_is_server();
    double next = 0;
    if (online) {
        if (item == next) return delay_item(self, action, server);
        next += 1;
    }
    for (double k = 0; k < total; ++k) {
        if (item == next) return slot_item(self, k, action, online, server);
        next += 1;
    }
    if (server) {
        if (item == next) {
            self.menu_type = item_button;
            return start_item(action);
        }
        next += 1;
    }
    if (item < 0) {
        if (action > 0.5) dp_lobby_close();
        return next;
    }
    return "";
}
