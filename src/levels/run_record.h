// The run record's full behaviour: `BackCont` (declared in the game, where players and weapons
// add to its shake) with the view shake that follows the first `Player` vertically while a
// `ScrollMarker` exists.
#pragma once

#include "game/backcont.h"

class RunRecord : public BackCont {
  protected:
    double view_top_at_rest() const override;
};

void run_record_register();
