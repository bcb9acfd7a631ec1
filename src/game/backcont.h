// `BackCont`: the run record of a level run (its crates, kills and view shake). Each `Player`
// makes one when its room starts; every writer writes all of them and readers take the first,
// through rt::field / rt::field_set, which read 0 and write nothing when none exists. The
// levels module owns it and takes it over from here; what players and weapons need of it is
// the shake, which its Draw turns into a shaking view.
#pragma once

#include "runtime/instance.h"

class BackCont : public rt::Instance {
  public:
    double crates = 0;
    double kills = 0;
    double shake = 0;

    void on_create() override;
    void on_draw() override;  // the view shake: two draws of the shared generator

  protected:
    // Where the view's top stands when nothing shakes it.
    virtual double view_top_at_rest() const { return 10; }
};

// `BackCont.shake += amount`: the first record's shake plus the amount, written to every one;
// nothing when no record exists.
void backcont_add_shake(double amount);

void backcont_register();
