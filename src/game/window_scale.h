// The window: a whole multiple of the 240 x 160 logical screen, or full screen.
#pragma once

// Makes the window 240 x scale by 160 x scale and centres it on the display, unless it already
// has exactly that size (a window the player dragged elsewhere stays where it is). A scale
// below 1 is taken as 1. The scale is kept for leaving full screen.
void window_set_scale(double scale);
// Keeps the scale for leaving full screen without touching the window (a start in full screen).
void window_keep_scale(double scale);
// Forgets the kept scale (a game restart).
void window_scale_reset();
// Toggles full screen. Leaving it restores the kept scale, the controller's (or only centres
// the window when none was set yet). The new state is saved in "settings.ini" at once.
void scrFullscreen();
// The largest scale whose window fits the display, at least 1.
double window_scale_max();
