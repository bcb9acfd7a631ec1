// Player placement. A level room is built with one `Player`; when a room starts during a
// match, the persistent `MULTIPLAY` turns it into one `Player` per occupied lobby slot, 16
// pixels apart around the room's start position, the lowest slot rightmost, and tells each
// which slot controls it. While a mode marker is present it draws a counter above every
// `Player`. `JAPANESE` is an older set-up for several players on one machine that no code
// creates.
#pragma once

#include <string>

#include "runtime/instance.h"

// Persistent and drawn at depth -2, by its object (install.cpp).
class MULTIPLAY : public rt::Instance {
  public:
    void on_room_start() override;
    void on_draw() override;
};

class JAPANESE : public rt::Instance {
  public:
    void on_create() override;
    void on_draw() override {}
};

class Player;

// Every `Player` of the slot is destroyed (its Destroy event runs at once).
void multiplay_remove_players(int slot);
// The counter drawn above a `Player`: its crates with a `CoopMode`, its kills with a
// `VersusMode`, its deaths with a `KatanaMode`, the later one of these winning; "" with none.
std::string multiplay_counter_text(const Player& player);
