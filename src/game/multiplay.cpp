#include "game/multiplay.h"

#include <string>
#include <vector>

#include "game/object_ids.h"
#include "game/player.h"
#include "game/sprite_ids.h"
#include "lockstep/player_query.h"
#include "runtime/draw.h"
#include "runtime/strings.h"
#include "runtime/world.h"

void MULTIPLAY::on_room_start() {
    Player* p = rt::first<Player>();
    if (!p) return;  // a room without players (the menus)
    const double px = p->x, py = p->y;
    const int n = static_cast<int>(dp_player_count_active());
    for (int i = 0; i < n; ++i) {
        const double slot = dp_player_find_active(i);
        Player* q = i == 0 ? p : rt::create<Player>(px, py);
        if (!q) continue;
        q->dp_index = slot;
        q->x = px - 16 * (i - (n - 1) / 2.0);
        q->xstart = q->x;
    }
    rt::with<Player>([](Player& q) { q.alarm[7] = 1; });
}

namespace {

// The counter the markers select, the later one winning; null with none.
double Player::*counter_field() {
    double Player::*field = nullptr;
    if (rt::instance_exists(obj_CoopMode)) field = &Player::mycrates;
    if (rt::instance_exists(obj_VersusMode)) field = &Player::mykills;
    if (rt::instance_exists(obj_KatanaMode)) field = &Player::mydeaths;
    return field;
}

}  // namespace

std::string multiplay_counter_text(const Player& q) {
    const auto field = counter_field();
    return field ? rt::string(q.*field) : "";
}

void MULTIPLAY::on_draw() {
    rt::draw_set_font(fnt_small);
    const auto field = counter_field();
    if (!field) return;  // no marker: nothing to count
    for (rt::Instance* i : rt::instances_of(obj_Player)) {
        const Player& q = static_cast<const Player&>(*i);
        const std::string text = rt::string(q.*field);
        // White digits over a one-pixel black shadow, 16 pixels above the figure's origin.
        rt::draw_set_colour(rt::c_black);
        rt::draw_text(q.x, q.y - 15, text);
        rt::draw_set_colour(rt::c_white);
        rt::draw_text(q.x, q.y - 16, text);
    }
}

void JAPANESE::on_create() {
    std::vector<Player*> players;
    rt::with<Player>([&](Player& q) { players.push_back(&q); });
    for (Player* q : players) {
        if (!rt::instance_get(q->id())) continue;
        // No gamepad answers the legacy joystick query, so no player for gamepad 2 is made.
        q->xstart -= 16;
        q->x = q->xstart;
        if (Player* twin = rt::create<Player>(q->x + 10, q->y)) twin->joy = 0;
    }
    rt::with<Player>([](Player& q) { q.alarm[7] = 1; });
}

void multiplay_remove_players(int slot) {
    rt::with<Player>([slot](Player& q) {
        if (q.dp_index == slot) q.instance_destroy();
    });
}
