// The pages that lead into and out of online play: host (a port and Start), join (an address,
// a port and Connect), connecting (shown while a join is under way) and error (a failed or lost
// connection, until acknowledged). The last two are never changed to: the out-of-match menu
// shows them over its own page while the library is in those states.
//
// A port is a whole number from 1 to 65535. Any other value (a minus sign typed before the
// digits, an empty field, a fraction, too many digits) is refused with the error page before
// the library is asked, and nothing is saved. The host port is saved once hosting has started,
// the join address and port only once the host has let this machine into its lobby, so a
// refused or unanswered address is never remembered.
#include <cmath>
#include <string>

#include "frontend/menu_engine.h"
#include "frontend/menu_objects.h"
#include "frontend/menu_pages.h"
#include "game/ini_typed.h"
#include "lockstep/queries.h"
#include "net/lobby.h"
#include "net/match.h"
#include "net/net.h"
#include "runtime/clock.h"
#include "runtime/devices.h"
#include "runtime/ini.h"
#include "runtime/strings.h"

namespace {

bool port_valid(double port) {
    return port >= 1 && port <= 65535 && std::floor(port) == port;
}

// A port field: its value shown, loaded into the typed text on focus, read back every frame.
std::string port_field(MetaMenu& self, double& port, double action) {
    self.menu_type = item_textfield;
    if (action < 0) {
        rt::keyboard_string() = rt::string(port);
    } else if (action > 0.5) {
        port = rt::real(rt::keyboard_string());
    }
    return menu_label_fit(self, "Port: ", rt::string(port), "", true);
}

void host_start(MultiMenu& self) {
    if (!port_valid(self.host_port)) {
        self.error = bad_port_text;
        return;
    }
    if (!dp_host(self.host_port)) return;
    rt::keyboard_string() = "";
    rt::ini_open("settings.ini");
    ini_write_int("hostgame", "port", self.host_port);
    rt::ini_close();
}

void join_connect(MultiMenu& self) {
    if (!port_valid(self.join_port)) {
        self.error = bad_port_text;
        return;
    }
    if (!dp_join(self.join_url, self.join_port)) return;
    rt::keyboard_string() = "";
    self.join_pending = MultiMenu::JoinTarget{self.join_url, self.join_port};
}

}  // namespace

void join_settle(MultiMenu& self) {
    if (!self.join_pending) return;
    if (!self.error.empty() || (!dp_get_is_connecting() && !dp_lobby_get_is_active())) {
        self.join_pending.reset();  // refused, timed out or abandoned: nothing to remember
        return;
    }
    if (dp_get_is_connecting() || !dp_lobby_get_is_active()) return;
    rt::ini_open("settings.ini");
    rt::ini_write_string("joingame", "url", self.join_pending->url);
    ini_write_int("joingame", "port", self.join_pending->port);
    rt::ini_close();
    self.join_pending.reset();
}

MenuReply scrMenuHost(MetaMenu& menu, double item, double action) {
    menu.menu_caption = "Host";
    auto* self = dynamic_cast<MultiMenu*>(&menu);
    if (!self) return item < 0 ? MenuReply(0) : MenuReply("");
    if (item < 0) {
        if (action > 0.5) scrMenuChange(*self, page_play);
        return 2;
    }
    switch (static_cast<int>(item)) {
        case 0: return port_field(*self, self->host_port, action);
        case 1:
            if (action > 0.5) host_start(*self);
            return "Start";
        default: return "";
    }
}

MenuReply scrMenuJoin(MetaMenu& menu, double item, double action) {
    menu.menu_caption = "Join";
    auto* self = dynamic_cast<MultiMenu*>(&menu);
    if (!self) return item < 0 ? MenuReply(0) : MenuReply("");
    if (item < 0) {
        if (action > 0.5) scrMenuChange(*self, page_play);
        return 3;
    }
    switch (static_cast<int>(item)) {
        case 0:
            self->menu_type = item_textfield;
            if (action < 0) {
                rt::keyboard_string() = self->join_url;
            } else if (action > 0.5) {
                self->join_url = rt::keyboard_string();
            }
            return menu_label_fit(*self, "Address: ", self->join_url, "", true);
        case 1: return port_field(*self, self->join_port, action);
        case 2:
            if (action > 0.5) join_connect(*self);
            return "Connect";
        default: return "";
    }
}

MenuReply scrMenuConnecting(MetaMenu&, double item, double action) {
    if (item < 0) {
        if (action > 0.5) dp_lobby_close();  // gives the join up
        return 1;
    }
    if (item != 0) return "";
    // Dashes on and off every 300 ms, by the clock rather than by frames.
    const int k = static_cast<int>(std::fmod(std::floor(rt::current_time() / 300), 2));
    const std::string dash = rt::string_repeat("-", k);
    return dash + " Connecting " + dash;
}

MenuReply scrMenuError(MetaMenu& self, double item, double action) {
    self.menu_caption = self.error;
    if (item < 0) {
        if (action > 0.5) self.error = "";
        return 1;
    }
    if (item != 0) return "";
    if (action > 0.5) self.error = "";
    return "Return to menu";
}
