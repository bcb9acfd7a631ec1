/*
 * Keeps a queue of boxes in which only the visible one counts its steps and listens for the
 * button. A new box hides the others; closing one reveals the oldest left, and closing the last
 * changes or restarts the room. Derived kinds inherit this flow.
 */
#include "levels/boxes.h"

#include "game/object_ids.h"
#include "game/room_ids.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "hud/text.h"
#include "lockstep/control_queries.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/strings.h"
#include "runtime/world.h"

void gameend::on_create() {
    // The newest box is the one shown.
    rt::with<gameend>([](gameend& b) { b.visible = false; });
    // Must follow the loop above, which hides this box as well.
    visible = true;
    gameover = 0;
    mytext = "000000000";
    subtext = "";
    unimportant = 0;
    textx = 0;
    texttime = 0;
    mode = 1;
}

bool gameend::closable() const {
    // The 10 extra steps keep the finished text up for a while: nine characters give 19, so the
    // box can close from step 20.
    if (rt::gt(gameover, rt::string_length(mytext) + 10)) return true;
    return rt::eq(unimportant, 1) && rt::gt(gameover, 10);
}

void gameend::draw_bands(bool third_band) {
    const double ty = rt::room_height() / 2.0, w = rt::room_width();
    draw_set_color_alpha(rt::c_black, 0.5);
    rt::draw_rectangle(0, ty - 20, w, ty + 20, false);
    // Starts one pixel below the first band, because overlapping translucent bands would show a
    // darker line.
    rt::draw_rectangle(0, ty + 21, w, ty + 30, false);
    if (third_band) rt::draw_rectangle(0, ty + 31, w, ty + 40, false);
}

void gameend::on_step() {
    // A hidden box keeps its count, so time spent waiting in the queue does not bring it closer to
    // closing.
    if (!visible) return;
    gameover += 1;
    if (!closable() || !rt::truthy(dp_mbutton_pressed(5))) return;
    // The count includes this box and the derived kinds, so 2 means at least one other is waiting.
    if (rt::instance_number(obj_gameend) >= 2) {
        instance_destroy();
        // The oldest remaining box is shown next.
        rt::with<gameend>([](gameend& b) { b.visible = false; });
        if (gameend* oldest = rt::first<gameend>()) oldest->visible = true;
        scrSound(snd_box_close);
        return;
    }
    const std::string last_subtext = subtext;
    instance_destroy();
    // The subtext is matched exactly, so rewording it where it is set would send the player to a
    // restart instead of the menu.
    if (rt::room() == rm_tutorial || last_subtext == "Give it a try!") {
        rt::room_goto(rm_menu);
    } else {
        rt::room_restart();
    }
}

void boxes_register() {
    rt::object_register<gameend>(
        {.index = obj_gameend, .name = "gameend", .visible = true, .depth = -100});
    rt::object_register<GameOver>(
        {.index = obj_GameOver, .name = "GameOver", .parent = obj_gameend, .depth = -100});
    rt::object_register<UNLOCKtext>(
        {.index = obj_UNLOCKtext, .name = "UNLOCKtext", .parent = obj_gameend, .depth = -100});
}
