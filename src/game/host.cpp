#include "game/host.h"

#include <cmath>
#include <optional>
#include <string>

#include "game/callbacks.h"
#include "game/program_keys.h"
#include "game/uber_cont.h"
#include "input/controls.h"
#include "input/eval.h"
#include "input/globals.h"
#include "input/node.h"
#include "input/scheme.h"
#include "lockstep/player_query.h"
#include "lockstep/queries.h"
#include "lockstep/setup.h"
#include "net/drivers.h"
#include "net/lobby_online.h"
#include "runtime/devices.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

constexpr int chat_length_max = 100;

}  // namespace

void obj_dp::on_create() {
    dp_setup(g_dp_game_handlers);
    dp_event_create(this);
    chat_node = dp_input_node_create();
    chat_val1 = 0;
}

void obj_dp::on_begin_step() {
    chat_line();
    dp_event_begin_step();
}

void obj_dp::chat_line() {
    chat_val0 = chat_val1;
    if (!dp_get_is_playing()) {
        // Outside a match the line is closed.
        g_dp_keyboard_is_enabled = 1;
        chat_val1 = 0;
        return;
    }
    const double slot = dp_player_find_local();
    if (slot < 0) return;

    std::optional<std::string> text;
    if (const auto s = dp_player_get_scheme(slot)) text = dp_scheme_get_button(s, dp_button_chat);
    if (!text) text = dp_button_get_input(dp_button_chat);

    // The Chat key is read with the keyboard forced on, so it is seen while the open line has
    // switched the keyboard off; a press is an edge, so holding the key fires once.
    const double keyboard = g_dp_keyboard_is_enabled;
    g_dp_keyboard_is_enabled = 1;
    chat_val1 = dp_input_node_exec_expr(chat_node, *text);
    chat_pressed = (std::trunc(chat_val1) >= 1 && !(chat_val0 > 0.5)) ? 1 : 0;
    g_dp_keyboard_is_enabled = keyboard;

    std::string& typed = rt::keyboard_string();
    if (keyboard > 0.5) {
        if (chat_pressed > 0.5) {
            g_dp_keyboard_is_enabled = 0;
            // The character of the key that opened the line was typed before this event: the
            // line starts empty.
            typed.clear();
        }
        return;
    }
    if (rt::string_length(typed) > chat_length_max)
        typed = rt::string_copy(typed, 1, chat_length_max);
    if (rt::keyboard_check_released(rt::vk_escape)) g_dp_keyboard_is_enabled = 1;
    if (rt::keyboard_check_released(rt::vk_enter)) {
        if (!typed.empty()) dp_text_send(typed);
        g_dp_keyboard_is_enabled = 1;
    }
}

void obj_dp::on_room_start() {
    dp_event_room_start();
}

void obj_dp::on_game_end() {
    // The program may end while a match has the game frozen between two frames (its keys and
    // the window's close come whenever the player acts). The library's end un-freezes it, too
    // late for the controller's turn in this Game End: the controller is given its own, so
    // the totals of the run are kept.
    const bool controller_frozen = rt::first<UberCont>() == nullptr;
    dp_event_game_end();
    if (controller_frozen) {
        if (UberCont* c = rt::first<UberCont>()) c->on_game_end();
    }
}

void obj_dp::on_key_press(int key) {
    program_key_pressed(key);
}

void obj_dp::on_networking(const rt::NetworkEvent& e) {
    dp_event_network(e);
}
