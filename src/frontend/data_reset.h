// The data reset screen (`DataCleaning`, alone in the data reset room): the player asked to
// delete all saved progress. For three seconds the reset's picture fades to half alpha, then
// shakes and swells more and more; then the profile file is set aside under its name with
// ".old" appended, every sound stops and the game restarts, finding no profile and asking
// for a name as on a first run. The screen reads no input.
//
// The profile is removed only by setting it aside: when the backup cannot be made, the
// profile stays as it was, the screen says so and the game goes back to the main menu.
#pragma once

#include <string>

#include "runtime/instance.h"

class DataCleaning : public rt::Instance {
  public:
    double alpha = 5;   // drawing alpha (above 1 draws opaque)
    double move = 0;    // strength of the shaking and swelling
    std::string kept;   // "" until a failed backup; then what the screen says

    void on_create() override;
    void on_draw() override;
    void on_alarm(int k) override;
};

// Renames the profile file to its name with ".old" appended (replacing an older backup).
// True when the profile is gone from its place: set aside, or there was none. False when it
// could not be set aside: then it is still there, untouched, and `why` says what failed.
bool profile_set_aside(const std::string& file, std::string& why);

void data_reset_register();
