// The crate's placement, fall and landing.
#include "game/backcont.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "levels/crates.h"
#include "levels/placement.h"
#include "levels/tut_spawner.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/world.h"

void Crate::on_create() {
    // Placement overrides the position given at creation, which is why crates can be made at (0,
    // 0).
    place();
}

void Crate::place() {
    const auto draw = [this] {
        // Keeps x at least 22 from both sides, matching the scan area below: a room 400 wide gives
        // 22 to 378.
        x = rt::random(rt::room_width() - 44) + 22;
        y = rt::random(rt::room_height());
    };
    const auto free = [this] {
        return place_free(x, y) && !place_meeting(x, y, obj_CrateBlocker);
    };
    const auto fits = [&] { return free() && rt::gt(distance_to_object(obj_Player), 50); };
    const ScanArea area{22, 0, rt::room_width() - 22.0, static_cast<double>(rt::room_height())};

    if (const TutSpawner* tut = rt::first<TutSpawner>()) {
        const double b = rt::field<BackCont>(&BackCont::crates);
        if (rt::eq(b, 2) && rt::lt(tut->angry, 2)) {
            // The third tutorial crate waits in the corner until an enemy has been angry twice.
            y = 0;
            x = 0;
            // The alarm replaces this crate with a new one, whose Create repeats the test, so the
            // wait is checked every 10 steps.
            alarm[0] = 10;
            return;
        }
        // Runs for every tutorial crate that gets this far, even when a stricter placement follows
        // and moves it again. Dropping it would change how many random numbers are drawn.
        place_bounded(*this, draw, fits, free, area);
        const double py = rt::field<Player>(&Player::y);
        if (rt::eq(b, 0)) {
            // Below the player.
            place_bounded(*this, draw, [&] { return fits() && rt::gt(y, py + 10); }, fits, area);
        } else if (rt::eq(b, 1)) {
            // High up near a side wall, well above the player.
            const double w = rt::room_width();
            place_bounded(
                *this, draw,
                [&] {
                    // The height must satisfy both limits: with the player at y 110, only 50 to 60
                    // remains.
                    return fits() && rt::lt(y, py - 50) && rt::lt(y, 80) && rt::gt(y, 50) &&
                           (rt::lt(x, 50) || rt::gt(x, w - 50));
                },
                fits, area);
        }
    } else {
        place_bounded(*this, draw, fits, free, area);
    }
    smoke_burst(x, y);
}

void CrateBody::fall() {
    // Only gravity stops when the way is blocked; the fall speed remains until collide_wall()
    // clears it.
    gravity = place_free(x, y + 1 + vspeed) ? 0.2 : 0;
}

void CrateBody::collide_wall(SolidWall&) {
    move_contact_solid(direction, 6);
    vspeed = 0;
}

void Crate::on_step() {
    fall();
    // Katana rooms have no crates.
    if (rt::instance_exists(obj_KatanaMode)) instance_destroy();
}

void Crate::on_alarm(int k) {
    if (k != 0) return;
    instance_destroy();
    // The new crate is placed by its own Create.
    rt::instance_create(0, 0, obj_Crate);
}

void WinCrate::on_step() {
    fall();
}
