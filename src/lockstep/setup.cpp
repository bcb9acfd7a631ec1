#include "lockstep/setup.h"

#include "input/controls.h"
#include "lockstep/init.h"
#include "lockstep/launch_path.h"
#include "runtime/real.h"
#include "runtime/system.h"

void dp_setup(const dp_game_handlers& h) {
    dp_init();
    g_dp_game_name = "Varrowick";
    if (rt::eq(rt::os_type(), rt::os_linux)) g_dp_game_name += " Linux";
    g_dp_game_version = 1294;

    // The order of definition is the order of the buttons in every input state and on the
    // wire: Jump comes before Restart although its id is larger.
    dp_button_define(dp_button_left, "Left", "left|-g1x");
    dp_button_define(dp_button_right, "Right", "right|g1x");
    dp_button_define(dp_button_up, "Up", "up|-g1y");
    dp_button_define(dp_button_down, "Down", "down|g1y");
    dp_button_define(dp_button_shoot, "Shoot", "x|g1b3");
    dp_button_define(dp_button_jump, "Jump", "z|up|g1b1|-g1y");
    dp_button_define(dp_button_restart, "Restart", "enter|z|g1b1");
    dp_button_define(dp_button_confirm, "Confirm", "enter|g1b1");
    dp_button_define(dp_button_back, "Back", "escape|g1b4");
    dp_button_define(dp_button_chat, "Chat", "T");
    // Chat opens this machine's chat line; the text itself travels, the key does not.
    dp_button_define_async(dp_button_chat);

    g_dp_lobby_slot_count_default = 4;
    g_dp_lobby_slot_count_min = 1;
    g_dp_lobby_slot_count_max = 4;

    g_dp_debug_packets = 0;
    g_dp_debug_frames = 0;
    g_dp_debug_rel = 1;
    g_dp_debug_state = 1;

    g_dp_lobby_on_message = h.lobby_text;
    g_dp_lobby_on_error = h.lobby_error;
    g_dp_flow_on_start = h.start;
    g_dp_flow_on_frame = h.step;
    g_dp_flow_detect_desyncs = true;
    g_dp_flow_on_desync = h.desync;
    g_dp_player_on_departure = h.departure;

    g_dp_framerate = 50;
    g_dp_frequency = 2;

    dp_copy_path();
}
