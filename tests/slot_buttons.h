// Slot 0's buttons for tests that play the game a step at a time: held from the next step on,
// by control id, and polled into the live input state at a step's start as the library does
// after reading the keyboard.
#pragma once

#include <initializer_list>
#include <set>

#include "lockstep/globals.h"
#include "lockstep/state.h"

class SlotZeroButtons {
  protected:
    void hold(std::initializer_list<int> ids) { held_.insert(ids.begin(), ids.end()); }
    void release(std::initializer_list<int> ids) {
        for (int id : ids) held_.erase(id);
    }
    void release_all() { held_.clear(); }

    // The held buttons become the newest polled state; the one before it moves back.
    void poll_slot_zero() {
        g_dp_input_async0 = g_dp_input_async1;
        g_dp_input_async1 = dp_state_create();
        for (int id : held_) dp_state_set_button(*g_dp_input_async1, id, 1);
    }

  private:
    std::set<int> held_;
};
