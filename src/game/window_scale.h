// The window: a whole multiple of the 240 x 160 logical screen, or full screen.
#pragma once

// Makes the window 240 x scale by 160 x scale and centres it on the display, unless it already
// has exactly that size (a window the player dragged elsewhere stays where it is). A scale
// below 1 is taken as 1.
void window_set_scale(double scale);
// Toggles full screen. Leaving it restores the controller's scale (or only centres the window
// when there is no controller yet). The new state is saved in "settings.ini" at once.
void scrFullscreen();
// The largest scale whose window fits the display, at least 1.
double window_scale_max();
