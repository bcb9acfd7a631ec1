// A Player's step: walking, facing, jumping with a grace period after a ledge, the jump cut,
// gravity, its sprites, firing; then the spawn shield, the health check, the global sound
// countdown and the katana rule. Landing on walls is finished in the collision events.
#include "game/effects.h"
#include "game/fire.h"
#include "game/globals.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game/walls.h"
#include "lockstep/control_queries.h"
#include "lockstep/setup.h"
#include "runtime/real.h"
#include "runtime/world.h"

namespace {

constexpr double walk_step = 2;
constexpr double jump_speed = -4.5;
constexpr double grace_steps = 6;
constexpr double air_gravity = 0.25;

}  // namespace

void Player::scrStep() {
    const double s = dp_index;
    // 1-2: the ground timer, and a landing seen one step ahead.
    if (place_free(x, y + 1)) {
        ground_t += 1;
    } else {
        ground_t = 0;
    }
    if (rt::gt(vspeed, 0) && !place_free(x, y + 1 + vspeed)) {
        can_jump = 1;
        ground_t = 0;
    }
    // 3-5: walking. Both directions held: both moves are tried and it ends facing right.
    if (rt::truthy(dp_button_check(s, dp_button_left)) && place_free(x - walk_step, y)) {
        x -= walk_step;
        right = -1;
        sprite_index = static_cast<int>(mywalk);
    }
    if (rt::truthy(dp_button_check(s, dp_button_right)) && place_free(x + walk_step, y)) {
        x += walk_step;
        right = 1;
        sprite_index = static_cast<int>(mywalk);
    }
    if (rt::truthy(dp_button_released(s, dp_button_left)) ||
        rt::truthy(dp_button_released(s, dp_button_right))) {
        sprite_index = static_cast<int>(myidle);
    }
    // 6-7: the jump, and its cut when Jump is let go while rising.
    if (rt::truthy(dp_button_pressed(s, dp_button_jump)) && rt::eq(can_jump, 1) &&
        rt::lt(ground_t, grace_steps)) {
        can_jump = 0;
        if (Dust* d = rt::create<Dust>(x, y)) d->image_xscale = right;
        scrSound(snd_jump);
        vspeed = jump_speed;
    }
    if (rt::truthy(dp_button_released(s, dp_button_jump)) && rt::lt(vspeed, 0)) {
        vspeed = vspeed * 0.5;
    }
    // 8: in the air or on the ground, judged with the speed the jump left.
    if (place_free(x, y + 1 + vspeed)) {
        sprite_index = static_cast<int>(myjump);
        gravity = air_gravity;
    } else {
        if (sprite_index == static_cast<int>(myjump)) sprite_index = static_cast<int>(myidle);
        gravity = 0;
    }
    // 9-10: the gun's recoil frame and the safe-disc countdown.
    if (rt::gt(gunimg, 0)) {
        gunimg -= 0.5;
    } else {
        gunimg = 0;
    }
    if (rt::gt(safediscs, 0.5)) safediscs -= 1;
    // 11-12: firing; in the frame Shoot goes down both calls happen, held first.
    if (rt::truthy(dp_button_check(s, dp_button_shoot))) scrFire(*this, 1);
    if (rt::truthy(dp_button_pressed(s, dp_button_shoot))) scrFire(*this, 0);
}

void Player::on_step() {
    scrStep();
    if (rt::eq(dp_index, 0)) bulhit = rt::max(bulhit - 1, 0);
    if (rt::gt(shield, 0)) {
        shield -= 1;
        my_health = my_health_max;
    } else if (rt::le(my_health, 0)) {
        health_death();
        return;
    }
    if (rt::instance_exists(obj_KatanaMode)) wep = 5;
}

void Player::on_alarm(int k) {
    if (k == 0) {
        can_shoot = 1;
        if (rt::eq(wep, 3)) {
            rt::create<Shell>(x, y);
            scrSound(snd_shell);
        }
    } else if (k == 7) {
        setup_character();
    }
}

void Player::collide_wall(SolidWall&) {
    // The platform has put it back where it stood before this step.
    if (rt::gt(vspeed, 0)) can_jump = 1;
    move_contact_solid(direction, speed);
    vspeed = 0;
    y = rt::ceil(y);
    if (!place_free(x, y)) y -= 1;
}

void Player::collide_platform(OneWayPlatform&) {
    move_contact_all(direction, 12);
    vspeed = 0;
}
