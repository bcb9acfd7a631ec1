// Rooms: the table of rooms read from assets/rooms/*.room (format in assets/README.md), the
// state of the room the game is in, and room changes.
//
// State the game writes is plain variables (room_speed, the view and background arrays); what
// it only reads is functions (room(), room_width()). Entering a room sets them all from the
// room's asset.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/instance.h"

namespace rt {

constexpr int view_count = 8;
constexpr int background_count = 8;

// --- The room's asset ---
struct RoomView {
    bool visible = false;
    double x = 0, y = 0, w = 240, h = 160;
};
struct RoomBackground {
    int picture = -1;  // a background picture (background.h) by index, -1 for none
    bool visible = false;
    bool foreground = false;
    bool htiled = false, vtiled = false;
    double x = 0, y = 0, hspeed = 0, vspeed = 0;
};
struct RoomPlacement {
    std::string object;
    double x = 0, y = 0;
    std::string code;  // instance creation code by name, "" for none
};
struct Room {
    int index = -1;
    std::string name;
    int width = 240, height = 160;
    double speed = 50;
    bool views_enabled = false;
    std::array<RoomView, view_count> views{};
    std::array<RoomBackground, background_count> backgrounds{};
    std::vector<RoomPlacement> instances;  // in creation order
    std::string code;                      // room creation code by name, "" for none
};

// Reads the text of one room file; on failure false with "SOURCE:LINE: what is wrong".
bool room_parse(std::string_view text, std::string_view source, Room& out, std::string& error);
// Reads every bundled room file into the table; on failure false with the first error.
bool rooms_load_assets(std::string& error);
// Puts a room in the table at its index (replacing what was there).
void room_add(Room room);
// Every object and code name the rooms use is registered; false with a message otherwise.
bool rooms_check(std::string& error);
void rooms_clear();  // tests

// Creation code, by the names the room files give.
void room_code_register(const std::string& name, std::function<void()> code);
void instance_code_register(const std::string& name, std::function<void(Instance&)> code);

// --- Lookup ---
bool room_exists(int r);
int room_first();  // the lowest index, -1 when there is no room
int room_last();
int room_next(int r);  // the next room in index order, -1 after the last
int room_previous(int r);
int room_find(std::string_view name);  // -1 when none
std::string room_get_name(int r);      // "" when none
const Room* room_get(int r);

// --- The current room ---
int room();
int room_width();
int room_height();
extern double room_speed;  // steps per second; entering a room sets it to the room's speed

// At the end of the step (the last request of a step wins; a room that does not exist is
// ignored with a trace line). room_restart enters the current room again.
void room_goto(int r);
void room_goto_next();
void room_restart();

// Views: a room without views reads view 0 as (0, 0, 240, 160).
extern bool view_enabled;
extern std::array<bool, view_count> view_visible;
extern std::array<double, view_count> view_xview, view_yview, view_wview, view_hview;

// Background layers, drawn behind the instances (foreground ones in front). Their speeds move
// them once per drawn step.
extern std::array<int, background_count> background_index;  // the picture, -1 for none
extern std::array<bool, background_count> background_visible, background_foreground;
extern std::array<bool, background_count> background_htiled, background_vtiled;
extern std::array<double, background_count> background_x, background_y;
extern std::array<double, background_count> background_hspeed, background_vspeed;

}  // namespace rt
