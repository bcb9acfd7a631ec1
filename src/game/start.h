// The first room's `objStart`: its creation brings the whole program up in one fixed order
// (scrGameStart), and while the room is shown it asks a new player's name.
#pragma once

#include <string>

#include "runtime/instance.h"

class objStart : public rt::Instance {
  public:
    std::string name;  // the name typed so far

    void on_create() override;
    void on_draw() override;  // the name entry
    void on_key_press(int key) override;
};

// The start-up, in this order: drawing state, GUI size, chat log, weapon and character tables,
// the host object `obj_dp` (which starts the library and defines the controls), the
// controller `UberCont` at the caller's place (and the player placement object), the settings
// file and the window, the control-scheme file, the profile, and the next room: the main menu
// when the profile has a name, else this room stays for the name entry.
void scrGameStart(rt::Instance& caller);

// The profile file the command line names: the argument after the last "-profile" that has
// one; "profile.ini" without.
std::string profile_file_from_parameters();

// A name as the name entry keeps it: letters and digits only, at most 12 characters.
std::string name_entry_filter(const std::string& typed);
