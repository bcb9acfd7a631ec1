// The program's own keys: F11 and F4 switch full screen, Alt+F4 (F4 pressed while Alt is down,
// however soon Alt is let go again) ends the program and leaves the window as it is. They
// belong to the program, not to the game: they act on every press, whatever a match is doing.
// The host object reads them, the one instance a match keeps running while the game stands
// still between its frames; nothing the match plays changes.
#pragma once

// A key pressed in this step (the Key Press event's key).
void program_key_pressed(int key);
