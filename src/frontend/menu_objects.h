// The menu objects as far as the game's match start and lobby errors reach them. `MetaMenu` is
// the parent of every menu; `MultiMenu` is the menu outside a match and `GameMenu` the one
// inside it, whose alarm 1 sends this machine's setup message.
#pragma once

#include <string>

#include "runtime/instance.h"

class MetaMenu : public rt::Instance {
  public:
    double noinput = 0;  // menu input is ignored while above 0
    std::string error;   // "" = none; otherwise the menu shows it

    void on_draw() override {}
};

class MultiMenu : public MetaMenu {};

class GameMenu : public MetaMenu {
  public:
    double level = 0;  // the level choice

    void on_create() override;
    void on_alarm(int k) override;
};

void menu_objects_register();
// The game's hooks: the in-match menu's start, and a lobby error shown on every menu.
void menu_game_start(rt::Instance& menu, double noinput, bool online);
void menu_show_error(const std::string& text);
