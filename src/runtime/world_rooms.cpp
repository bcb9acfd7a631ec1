// Rooms: the table, the current room's state, and the changes between rooms at the end of a
// step (room change, restart, end), plus program start.
#include <iterator>
#include <map>
#include <unordered_map>

#include "runtime/audio.h"
#include "runtime/buffer.h"
#include "runtime/debug.h"
#include "runtime/devices.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/sprite.h"
#include "runtime/world.h"
#include "runtime/world_state.h"

namespace rt {

double room_speed = 50;
bool view_enabled = false;
std::array<bool, view_count> view_visible{};
std::array<double, view_count> view_xview{}, view_yview{}, view_wview{}, view_hview{};
std::array<int, background_count> background_index{};
std::array<bool, background_count> background_visible{}, background_foreground{};
std::array<bool, background_count> background_htiled{}, background_vtiled{};
std::array<double, background_count> background_x{}, background_y{};
std::array<double, background_count> background_hspeed{}, background_vspeed{};

namespace {

// Keyed by room index and kept in ascending order, which is the play order: room_first, room_next,
// room_previous and room_last all read it off the map. Indices may have gaps but are never
// negative, as -1 stands for no room.
std::map<int, Room> g_rooms;
// Looked up by name only when a room is entered, so a room may be added before its code is
// registered. rooms_check finds the names that lead nowhere.
std::unordered_map<std::string, std::function<void()>> g_room_codes;
std::unordered_map<std::string, std::function<void(Instance&)>> g_instance_codes;

int g_room = -1;
int g_width = 240, g_height = 160;

// Overwrites the whole room state from the table, so what the game wrote to views, backgrounds or
// room_speed lasts only until the next room is entered, even if that is the same room again.
void set_room_state(const Room& r) {
    g_room = r.index;
    g_width = r.width;
    g_height = r.height;
    room_speed = r.speed;
    view_enabled = r.views_enabled;
    for (int k = 0; k < view_count; ++k) {
        const RoomView& v = r.views[k];
        view_visible[k] = v.visible;
        view_xview[k] = v.x;
        view_yview[k] = v.y;
        view_wview[k] = v.w;
        view_hview[k] = v.h;
    }
    for (int k = 0; k < background_count; ++k) {
        const RoomBackground& b = r.backgrounds[k];
        background_index[k] = b.picture;
        background_visible[k] = b.visible;
        background_foreground[k] = b.foreground;
        background_htiled[k] = b.htiled;
        background_vtiled[k] = b.vtiled;
        background_x[k] = b.x;
        background_y[k] = b.y;
        background_hspeed[k] = b.hspeed;
        background_vspeed[k] = b.vspeed;
    }
}

// Room End runs first, while the old room is still the current one and its instances exist. The
// persistent instances are then carried over, and Game Start is not run again.
void change_room(int r) {
    detail::each_alive([](Instance& i) { i.on_room_end(); }, has_room_end);
    detail::sweep();
    detail::remove_all(true);
    detail::enter_room(r, false);
}

void end_game_now() {
    detail::each_alive([](Instance& i) { i.on_game_end(); }, has_game_end);
    detail::sweep();
    detail::world().ended = true;
}

// Persistent instances go too. The hooks run once the old instances are gone and before the first
// room creates new ones, so every Create in that room finds the modules already reset.
void restart_now() {
    detail::World& w = detail::world();
    detail::remove_all(false);
    buffer_delete_all();
    sprite_delete_runtime();
    devices_restart();
    draw_reset_state();
    sound_stop_all();
    math_set_epsilon(1e-10);
    for (const auto& reset : w.restart_hooks) reset();
    detail::enter_room(room_first(), true);
}

}  // namespace

namespace detail {

void enter_room(int r, bool game_start) {
    const Room* room = room_get(r);
    if (!room) return;
    const Room copy = *room;  // creation code may add rooms
    // Set before anything is created, so that Create and creation code read the new room's size,
    // views and backgrounds.
    set_room_state(copy);
    grid_reset(copy.width, copy.height);
    World& w = world();
    // After a room change these are the persistent instances: whether they are inside must be
    // worked out again for the new room's size.
    for (int k : w.order) {
        Slot& s = w.slots[static_cast<size_t>(k)];
        s.inside_room = box_in_room(box_of(*s.inst));
    }

    for (const RoomPlacement& pl : copy.instances) {
        const int obj = object_find(pl.object);
        if (obj < 0) {
            // A bad placement is reported and passed over, and the rest of the room is still
            // built.
            show_error("room " + copy.name + ": there is no object " + pl.object, false);
            continue;
        }
        Instance* inst = create_instance(pl.x, pl.y, obj);
        if (!inst || pl.code.empty()) continue;
        // Create may have called instance_change, so the creation code must go to the replacement
        // and not to the object it replaced.
        inst = resolve(inst);
        auto code = g_instance_codes.find(pl.code);
        if (code == g_instance_codes.end()) {
            show_error("room " + copy.name + ": there is no creation code " + pl.code, false);
        } else if (alive(*inst)) {
            // Reached only if Create left the instance alive, neither destroyed nor deactivated.
            code->second(*inst);
        }
    }
    // The room's code runs after all placements, so it can find every instance they made.
    if (!copy.code.empty()) {
        auto code = g_room_codes.find(copy.code);
        if (code == g_room_codes.end()) {
            show_error("room " + copy.name + ": there is no creation code " + copy.code, false);
        } else {
            code->second();
        }
    }
    // Walks a snapshot: an instance created by a Game Start event gets no Game Start itself, but
    // the loop below still gives it Room Start.
    if (game_start) each_alive([](Instance& i) { i.on_game_start(); }, has_game_start);
    // Room Start reaches the instances created while it is being dispatched, too: they join
    // the end of the order.
    for (size_t i = 0; i < w.order.size(); ++i) {
        // Looked up afresh each turn, as an event that creates an instance can reallocate both
        // order and slots; s is not used once the event has run.
        const Slot& s = w.slots[static_cast<size_t>(w.order[i])];
        if (takes_part(w, s) && (s.events & has_room_start)) s.inst->on_room_start();
    }
    sweep();
}

void end_of_step() {
    World& w = world();
    const Request req = w.request;
    const int target = w.request_room;
    // Cleared before acting, so that a request made while the new room is entered survives. If a
    // step asks for room 3 and its Room Start calls room_goto(5), room 3 is entered now and room 5
    // at the end of the next step.
    w.request = Request::none;
    if (w.stop_after_step || req == Request::end) {
        end_game_now();
    } else if (req == Request::restart) {
        restart_now();
    } else if (req == Request::room) {
        change_room(target);
    }
}

void room_state_reset() {
    set_room_state(Room{});
}

}  // namespace detail

// --- The table ---

void room_add(Room room) {
    const int index = room.index;
    if (index < 0) return;
    // An index already in the table gets the new room in place of the old one.
    g_rooms[index] = std::move(room);
}

void rooms_clear() {
    g_rooms.clear();
}

// Stops at the first problem, going through rooms by ascending index; error is written only when
// the result is false.
bool rooms_check(std::string& error) {
    for (const auto& [index, r] : g_rooms) {
        for (const RoomPlacement& pl : r.instances) {
            if (object_find(pl.object) < 0) {
                error = "room " + r.name + " places " + pl.object + ", which is not an object";
                return false;
            }
            if (!pl.code.empty() && !g_instance_codes.count(pl.code)) {
                error =
                    "room " + r.name + " names creation code " + pl.code + ", which does not exist";
                return false;
            }
        }
        if (!r.code.empty() && !g_room_codes.count(r.code)) {
            error = "room " + r.name + " names creation code " + r.code + ", which does not exist";
            return false;
        }
    }
    return true;
}

void room_code_register(const std::string& name, std::function<void()> code) {
    g_room_codes[name] = std::move(code);
}

void instance_code_register(const std::string& name, std::function<void(Instance&)> code) {
    g_instance_codes[name] = std::move(code);
}

bool room_exists(int r) {
    return g_rooms.count(r) != 0;
}
int room_first() {
    return g_rooms.empty() ? -1 : g_rooms.begin()->first;
}
int room_last() {
    return g_rooms.empty() ? -1 : g_rooms.rbegin()->first;
}

// r itself need not exist. With rooms 0, 2 and 5, both 2 and 3 give 5, and 5 gives -1.
int room_next(int r) {
    auto it = g_rooms.upper_bound(r);
    return it == g_rooms.end() ? -1 : it->first;
}

// lower_bound finds the first index not below r, so the entry before it is the nearest one below.
// With rooms 0, 2 and 5, 3 gives 2, 7 gives 5 and 0 gives -1.
int room_previous(int r) {
    auto it = g_rooms.lower_bound(r);
    if (it == g_rooms.begin()) return -1;
    return std::prev(it)->first;
}

// When rooms share a name, the lowest index wins.
int room_find(std::string_view name) {
    for (const auto& [index, r] : g_rooms) {
        if (r.name == name) return index;
    }
    return -1;
}

std::string room_get_name(int r) {
    const Room* room = room_get(r);
    return room ? room->name : std::string();
}

const Room* room_get(int r) {
    auto it = g_rooms.find(r);
    return it == g_rooms.end() ? nullptr : &it->second;
}

// --- The current room ---

int room() {
    return g_room;
}
int room_width() {
    return g_width;
}
int room_height() {
    return g_height;
}

// Only notes the request, which end_of_step carries out, so the calling event runs on in the old
// room. Of several calls in one step the last existing room wins; an unknown room leaves an
// earlier request standing.
void room_goto(int r) {
    detail::World& w = detail::world();
    if (!room_exists(r)) {
        show_debug_message("room_goto: there is no room " + std::to_string(r));
        return;
    }
    if (w.request == detail::Request::end || w.request == detail::Request::restart) return;
    w.request = detail::Request::room;
    w.request_room = r;
}

void room_goto_next() {
    const int next = room_next(g_room);
    if (next < 0) {
        show_debug_message("room_goto_next: room " + std::to_string(g_room) + " is the last");
        return;
    }
    room_goto(next);
}

void room_restart() {
    room_goto(g_room);
}

// --- The game ---

void game_end() {
    // Replaces any request already made. Between game_end and game_restart in one step, the later
    // call wins.
    detail::world().request = detail::Request::end;
}
void game_restart() {
    detail::world().request = detail::Request::restart;
}

void on_game_restart(std::function<void()> reset) {
    // An empty function is dropped here, since calling it at a restart would throw.
    if (reset) detail::world().restart_hooks.push_back(std::move(reset));
}

void world_set_network_stage(std::function<void()> stage) {
    detail::world().network_stage = std::move(stage);
}

bool world_start(std::string& error) {
    const int first = room_first();
    if (first < 0) {
        error = "there is no room to start in";
        return false;
    }
    detail::enter_room(first, true);
    return true;
}

void world_end_now() {
    // Keeps Game End from running a second time.
    if (!detail::world().ended) end_game_now();
}

void world_stop_after_step() {
    detail::world().stop_after_step = true;
}
bool world_ended() {
    return detail::world().ended;
}
long long world_step_count() {
    return detail::world().steps;
}

// The restart hooks, the network stage and the room table are kept.
void world_reset() {
    detail::World& w = detail::world();
    detail::remove_all(false);
    w.request = detail::Request::none;
    w.request_room = -1;
    w.stop_after_step = false;
    w.ended = false;
    w.steps = 0;
    detail::room_state_reset();
    // Comes after the room state is reset, as the grid is sized from it.
    detail::grid_reset(room_width(), room_height());
}

}  // namespace rt
