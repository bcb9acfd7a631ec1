// How SDL's keys, mouse buttons and game-controller inputs map to the game's codes.
#pragma once

#include <SDL.h>

namespace rt {

// The key code of a key event, 0 for a key the game has no code for. Letters, digits and
// punctuation follow the keyboard layout (the character the key types, as SDL's key code
// gives it); other keys, and keys of layouts whose characters are not Latin, follow the
// key's position. Shift, control and alt give their left and right codes (160 to 165).
int sdl_key_code(SDL_Keycode sym, SDL_Scancode scancode);

int sdl_mouse_button(Uint8 button);  // mb_left, mb_right, mb_middle, or 0

// Buttons by position: A, B, X, Y are the bottom, right, left and top face buttons.
int sdl_pad_button(Uint8 button);  // gp_* or 0
int sdl_pad_stick(Uint8 axis);     // gp_axislh .. gp_axisrv, 0 for the triggers
int sdl_pad_trigger(Uint8 axis);   // gp_shoulderlb / gp_shoulderrb, 0 for the sticks
// A stick or trigger position as -1 .. 1 (down and right positive), no dead zone.
double sdl_axis_value(Sint16 value);

}  // namespace rt
