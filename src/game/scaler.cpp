#include "game/scaler.h"

#include "game/uber_cont.h"
#include "runtime/world.h"

void Scaler::on_user(int k) {
    if (k != 0) return;
    screen_x = 0;
    screen_y = 0;
    screen_w = 240;
    screen_h = 160;
    // The first room may make it before the controller exists.
    const UberCont* c = rt::first<UberCont>();
    screen_scale = c ? c->scale : 4;
}
