// "settings.ini": the machine's window, volume and control-scheme settings. The start-up reads
// the graphics, audio and controls sections into the controller and the scheme globals and
// applies the window; the menus read the network sections and write single keys back.
//
// The file is edited by hand at times, so every value is checked: a value that is not a plain
// number (or, for full screen, not true, false, 1 or 0) or that lies outside its range falls
// back to its default with a trace line naming the key, and the program always starts.
#pragma once

#include <string>

class UberCont;

// The score site's address ([scores] site, such as "http://host:port"); the reports go to its
// "/submitscore.php". Empty, as when the key is missing or unsound: no report is ever sent.
inline std::string g_score_site;

// Opens "settings.ini", reads scale, fullscreen, music and sounds into the controller, then
// `scheme_single` and `scheme_multi`, and the score site into `g_score_site`, and closes the file without writing it. Then the window:
// full screen, or the scaled window.
void settings_read(UberCont& controller);
