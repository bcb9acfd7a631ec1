// `obj_dp`: the object through which the platform's event loop drives the lock-step library.
// One persistent instance, made by the start-up before the controller. Its events start the
// library and forward Begin Step, Room Start, Game End and Networking to the library's
// drivers; a frozen game keeps this one instance running, so everything the library does per
// step happens inside it.
//
// Being never frozen, it also reads the program's own keys (program_keys.h).
//
// It also runs the chat line: the local player's Chat control opens it during a match, and
// while it is open the keyboard is off for every key-bound control of this machine. Typed text
// collects in keyboard_string (at most 100 characters); Enter sends it, Escape drops it.
#pragma once

#include <memory>

#include "runtime/instance.h"

struct dp_input_node;

class obj_dp : public rt::Instance {
  public:
    std::shared_ptr<dp_input_node> chat_node;  // the Chat control's parsed expression
    double chat_val1 = 0;     // the Chat control's value in this step (0 outside a match)
    double chat_val0 = 0;     // chat_val1 of the step before
    double chat_pressed = 0;  // Chat went down in this step

    void on_create() override;
    void on_begin_step() override;
    void on_room_start() override;
    void on_game_end() override;
    void on_key_press(int key) override;
    void on_networking(const rt::NetworkEvent& e) override;
    void on_draw() override {}
    void on_draw_gui() override {}

  private:
    void chat_line();
};
