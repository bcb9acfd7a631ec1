/*
 * Turns a stored shake amount into random offsets of view 0 at each draw and wears it down to
 * zero, while backcont_add_shake raises it from outside.
 */
#include "game/backcont.h"

#include "game/object_ids.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/world.h"

void BackCont::on_create() {
    crates = 0;
    kills = 0;
    shake = 0;
}

void BackCont::on_draw() {
    // Every record holds the same shake, so each lowers it alike; the last one's view stays.
    if (rt::gt(shake, 10)) shake = 10;
    const double dx = rt::random(shake);
    rt::view_xview[0] = rt::round(10 + dx - shake * 0.5);
    const double top = view_top_at_rest();
    const double dy = rt::random(shake);
    rt::view_yview[0] = rt::round(top + dy - shake * 0.5);
    if (rt::gt(shake, 0)) {
        shake -= 0.5;
    } else {
        shake = 0;
    }
    // Above 5 the shake loses 1.5 a draw, then 0.5: 10 goes to 8.5, 7, 5.5, 5, 4.5 and so on to 0.
    if (rt::gt(shake, 5)) shake -= 1;
}

void backcont_add_shake(double amount) {
    rt::field_set<BackCont>(&BackCont::shake, rt::field<BackCont>(&BackCont::shake) + amount);
}

void backcont_register() {
    rt::object_register<BackCont>({.index = obj_BackCont, .name = "BackCont"});
}
