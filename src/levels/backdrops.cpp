#include "levels/backdrops.h"

#include <vector>

#include "game/backcont.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "lockstep/player_query.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/world.h"

namespace {

// The players of the viewed slots first, of every active slot when none is viewed.
std::optional<double> players_mean(bool use_y) {
    const std::vector<rt::Instance*> players = rt::instances_of(obj_Player);
    for (bool (*counts)(double) : {&dp_player_is_viewed, &dp_player_is_active}) {
        double sum = 0;
        int count = 0;
        for (const rt::Instance* i : players) {
            const Player& p = static_cast<const Player&>(*i);
            if (!counts(p.dp_index)) continue;
            sum += use_y ? p.y : p.x;
            ++count;
        }
        if (count > 0) return sum / count;
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> scrParallaxX() {
    return players_mean(false);
}

std::optional<double> scrParallaxY() {
    return players_mean(true);
}

void templeparralax::on_step() {
    const std::optional<double> px = scrParallaxX();
    const std::optional<double> py = scrParallaxY();
    if (!px) return;
    rt::background_x[2] = *px / (rt::room_width() - 20) * -8 + 8;
    rt::background_y[2] = *py / (rt::room_height() - 20) * -8 + 8;
    // The moon rises with the crates, 0.2 pixels per step, and never sinks back.
    const double target = rt::max(-10, rt::field<BackCont>(&BackCont::crates) * -2 + 50);
    if (rt::gt(rt::background_y[4], target)) rt::background_y[4] -= 0.2;
}

void yardparralax::on_step() {
    if (const std::optional<double> px = scrParallaxX()) {
        rt::background_x[1] = *px / -20;
        rt::background_x[2] = *px / -15;
    }
    rt::background_x[0] += 0.5;
    rt::background_hspeed[0] = 0;
}

void rocketparallax::on_draw() {
    const std::vector<rt::Instance*> players = rt::instances_of(obj_Player);
    if (players.empty()) return;
    std::vector<rt::Instance*> right_side = players;
    if (players.size() > 1) {
        for (rt::Instance* i : players) {
            if (rt::eq(static_cast<Player*>(i)->dp_index, 1)) {
                right_side = {i};
                break;
            }
        }
    }
    const auto silhouette = [](const rt::Instance* i, double sx) {
        const Player& p = static_cast<const Player&>(*i);
        rt::draw_sprite_ext(p.sprite_index, p.image_index, sx, 41, p.right, 1, 0, rt::c_black,
                            0.1);
    };
    for (const rt::Instance* i : players) silhouette(i, 38);
    for (const rt::Instance* i : right_side) silhouette(i, rt::room_width() - 38);
}

void backdrops_register() {
    rt::object_register<yardparralax>(
        {.index = obj_yardparralax, .name = "yardparralax", .visible = false});
    rt::object_register<templeparralax>(
        {.index = obj_templeparralax, .name = "templeparralax", .visible = false});
    // Behind the walls and everything else of the level.
    rt::object_register<rocketparallax>(
        {.index = obj_rocketparallax, .name = "rocketparallax", .depth = 1000});
}
