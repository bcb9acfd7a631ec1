/*
 * Start-up step that only forwards to three modules' own registration functions, in turn.
 */
#include "progress/install.h"

#include "progress/challenge_rooms.h"
#include "progress/challenge_select.h"
#include "progress/tutorial.h"

void progress_install() {
    challenge_rooms_register();
    challenge_select_register();
    tutorial_register();
}
