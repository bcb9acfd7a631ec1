/*
 * Runs the reset screen on two alarms. Alarm 0 ends the picture and tries to rename the profile:
 * success restarts the game, while failure fills the message, which switches drawing from picture
 * to text, and sets alarm 1 to lead back to the menu.
 */
#include "frontend/data_reset.h"

#include <cerrno>
#include <cstring>

#include "hud/text.h"
#include "game/globals.h"
#include "game/object_ids.h"
#include "game/room_ids.h"
#include "game/sprite_ids.h"
#include "game/trace.h"
#include "runtime/audio.h"
#include "runtime/draw.h"
#include "runtime/files.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/world.h"

namespace {

constexpr int reset_steps = 150;  // the picture's show before the reset
constexpr int kept_steps = 150;   // the message after a failed backup, before the menu

}  // namespace

bool profile_set_aside(const std::string& file, std::string& why) {
    // No profile counts as success, so the reset still goes on to the restart.
    if (!rt::file_exists(file)) return true;
    const std::string backup = file + ".old";
    if (rt::file_rename(file, backup)) return true;
    // Saved at once, because building the strings below could change errno.
    const int err = errno;
    why = "cannot rename " + rt::save_path(file) + " to " + rt::save_path(backup) + ": " +
          std::strerror(err);
    return false;
}

void DataCleaning::on_create() {
    x = rt::room_width() / 2.0;
    y = rt::room_height() / 2.0;
    alpha = 5;
    move = 0;
    alarm[0] = reset_steps;
}

void DataCleaning::on_draw() {
    if (!kept.empty()) {
        draw_set_text(fnt_small, rt::fa_center, rt::fa_middle);
        rt::draw_set_colour(rt::c_white);
        draw_text_shadow(rt::room_width() / 2.0, rt::room_height() / 2.0, kept);
        draw_reset_text();
        return;
    }
    // From 5 down by 0.1 a draw, alpha takes about 45 draws to reach 0.5; only then does move
    // start to grow.
    if (rt::gt(alpha, 0.5)) {
        alpha -= 0.1;
    } else {
        move += 1;
    }
    // While move is 0 the picture keeps its size; at 40 the random part of each scale has a range
    // of 2.
    const double xscale = 1 + rt::random(move / 20);
    const double yscale = 1 + rt::random(move / 20);
    rt::draw_sprite_ext(sprite_index, image_index, x, y, xscale, yscale, 0, rt::c_white, alpha);
    // Taking off half the range centres the shaking, so the picture does not drift steadily to one
    // side.
    x += rt::random(move) - move / 2;
    y += rt::random(move) - move / 2;
}

void DataCleaning::on_alarm(int k) {
    if (k == 1) {
        rt::room_goto(rm_menu);
        return;
    }
    if (k != 0) return;
    std::string why;
    if (!profile_set_aside(g_game_save_ini, why)) {
        // Without a backup nothing is deleted: the player's progress is worth more than the
        // reset they asked for.
        trace("The data reset kept the profile: " + why);
        kept = "The profile could not be backed up,#so nothing was deleted.";
        alarm[1] = kept_steps;
        return;
    }
    rt::sound_stop_all();
    rt::game_restart();
}

void data_reset_register() {
    rt::object_register<DataCleaning>(
        {.index = obj_DataCleaning, .name = "DataCleaning", .sprite = spr_data_reset});
}
