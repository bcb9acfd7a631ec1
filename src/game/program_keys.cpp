/*
 * Sends each F4 press to exactly one action, so Alt+F4 ends the game without also switching full
 * screen.
 */
#include "game/program_keys.h"

#include "game/window_scale.h"
#include "runtime/devices.h"
#include "runtime/world.h"

void program_key_pressed(int key) {
    if (key == rt::vk_f4) {
        if (rt::keyboard_pressed_with_alt(rt::vk_f4)) {
            rt::game_end();
        } else {
            scrFullscreen();
        }
    } else if (key == rt::vk_f11) {
        scrFullscreen();
    }
}
