// "controls.ini": one section per control scheme, numbered from "0", each with a display name
// and an input expression per control (keys named by the controls' lower-case names). Created
// with the default text when missing, then read into the input module's scheme tables
// (`scheme`, `scheme_name`, `schemes`). The file is the player's: it is never rewritten.
#pragma once

#include <string>

// The default text: five schemes (the keyboard with the first gamepad, the keyboard, each
// gamepad alone, a second player's keys on the same keyboard), CR LF line ends, no line end after the last line.
const std::string& controls_default_text();
// Writes the default text into a text file opened for writing; does not close it.
void scrDefaultControls(int file);
// Creates "controls.ini" with the default text when it does not exist, then reads it. An
// expression that does not parse keeps the control's default, with a trace line. Needs the
// game's controls defined (the library started).
void controls_file_read();
