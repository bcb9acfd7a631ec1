/*
 * Works as a chain of two alarms: the dying Player fills the fields and starts alarm 0, which arms
 * alarm 1, which makes the new figure.
 */
#include "game/player_respawn.h"

#include "game/explosives.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "runtime/object.h"
#include "runtime/world.h"

void respawn::on_alarm(int k) {
    if (k == 0) {
        // Not made by a weapon: it can hurt enemies, never players.
        rt::create<Explo>(x, y);
        alarm[1] = 4;
    } else if (k == 1) {
        const int id = rt::instance_create(x, y, static_cast<int>(myobject));
        if (Player* p = rt::instance_get_as<Player>(id)) {
            // Creation has just reset the counters and slot to 0 and picked a character, so the
            // saved values must be written afterwards.
            p->mykills = mykills;
            p->mycrates = mycrates;
            p->mydeaths = mydeaths;
            p->dp_index = dp_index;
            p->scrPlayerSetSkin(skin);
        }
    }
}

void respawn_register() {
    rt::object_register<respawn>({.index = obj_respawn, .name = "respawn", .visible = false});
}
