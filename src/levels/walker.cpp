// The walking enemies, `Zombie` and `Fattie`.
#include "game/backcont.h"
#include "game/object_ids.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game/sprite_ids.h"
#include "levels/enemies.h"
#include "runtime/random.h"
#include "runtime/real.h"

// The table is built on the first call and shared by all zombies, so nothing that belongs to a
// single enemy may go in it.
const EnemyKind& Zombie::kind() const {
    static const EnemyKind k{.walk = spr_zombie_walk,
                             .fall = spr_zombie_fall,
                             .angry_walk = spr_zombie_angry,
                             .angry_fall = spr_zombie_angry_fall,
                             .image_speed = 0.25,
                             .health = 4,
                             .air_gravity = 0.2,
                             .tells_tutor = true,
                             .kill = 1,
                             .death_sound = snd_zombie_death};
    return k;
}

// A fattie has five times a zombie's health and gains fall speed faster, 0.5 against 0.2. Its
// heavy flag is what on_step reads for the landing sound and shake.
const EnemyKind& Fattie::kind() const {
    static const EnemyKind k{.walk = spr_fattie_walk,
                             .fall = spr_fattie_fall,
                             .angry_walk = spr_fattie_angry,
                             .angry_fall = spr_fattie_angry_fall,
                             .image_speed = 0.3,
                             .health = 20,
                             .air_gravity = 0.5,
                             .heavy = true,
                             .angry_image_speed = 0.2,
                             .kill = 3,
                             .death_sound = snd_fattie_death};
    return k;
}

void Walker::on_create() {
    right = rt::choose({1, -1});
    setup();
}

void Walker::on_step() {
    const EnemyKind& k = kind();
    const bool is_angry = rt::eq(angry, 1);
    // It walks on, or turns without moving in this step.
    const double stride = is_angry ? 2 : 1;
    // The whole stride is tested, not just the next pixel. An angry walker at x 100 facing left
    // tests 98; if that is blocked it stays at 100 facing right, and tests 102 in the next step.
    if (place_free(x + right * stride, y)) {
        x += right * stride;
    } else {
        right = -right;
    }
    // Only the solid wall is ground: enemies fall through one-way platforms.
    if (place_meeting(x, y + 1 + vspeed, obj_SolidWall)) {
        // The wall test looks one pixel beyond the coming fall: at vspeed 6 it looks 7 pixels
        // down. A positive vspeed here means the walker is still landing; collide_wall sets it to
        // 0, so a walker at rest does not shake the screen again.
        if (k.heavy && rt::gt(vspeed, 0)) {
            scrSound(snd_land);
            backcont_add_shake(3);
        }
        gravity = 0;
        sprite_index = is_angry ? k.angry_walk : k.walk;
    } else {
        gravity = k.air_gravity;
        sprite_index = is_angry ? k.angry_fall : k.fall;
    }
    dying();
}

// The walker first closes the gap to the wall, by at most 8 pixels, and only then stops falling.
void Walker::collide_wall(SolidWall&) {
    // The platform has put it back where it stood before this step.
    move_contact_solid(direction, 8);
    vspeed = 0;
    // Rounding up puts y on a whole pixel but may push into the wall, and the check then steps
    // back: 100.3 becomes 101, and 100 if 101 is blocked.
    y = rt::ceil(y);
    if (!place_free(x, y)) y -= 1;
}
