/*
 * Two of these objects shift the room's background layers in Step, and the third paints copies of
 * the players in Draw. Layer movement starts from one average of player positions: scrParallaxX()
 * and scrParallaxY() each hand out one coordinate of it, while templeparralax reads the pair
 * directly. When no player counts, the average is empty and the layers that follow it keep their
 * last offsets. The offsets live in the runtime's background arrays, so the objects hold no fields
 * of their own.
 */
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

struct Point {
    double x, y;
};

// The mean position of the players of the viewed slots, else of every active slot.
std::optional<Point> players_mean() {
    const std::vector<rt::Instance*> players = rt::instances_of(obj_Player);
    // The tests are tried in order and the first to match any player decides, so the two groups
    // never mix. With viewed players at x 100 and 300 and an unviewed active one at 800, the mean
    // is 200, not 400.
    for (bool (*counts)(double) : {&dp_player_is_viewed, &dp_player_is_active}) {
        double sum_x = 0, sum_y = 0;
        int count = 0;
        for (const rt::Instance* i : players) {
            const Player& p = static_cast<const Player&>(*i);
            if (!counts(p.dp_index)) continue;
            sum_x += p.x;
            sum_y += p.y;
            ++count;
        }
        if (count > 0) return Point{sum_x / count, sum_y / count};
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> scrParallaxX() {
    if (const std::optional<Point> mean = players_mean()) return mean->x;
    return std::nullopt;
}

std::optional<double> scrParallaxY() {
    if (const std::optional<Point> mean = players_mean()) return mean->y;
    return std::nullopt;
}

void templeparralax::on_step() {
    const std::optional<Point> mean = players_mean();
    // Leaving here also stops the moon below, which does not depend on the mean.
    if (!mean) return;
    // The layer moves against the players: the offset is 8 at x 0 and falls towards 0 at the far
    // side. In a room 420 wide, a mean of 200 gives 200 / 400 * -8 + 8 = 4.
    rt::background_x[2] = mean->x / (rt::room_width() - 20) * -8 + 8;
    rt::background_y[2] = mean->y / (rt::room_height() - 20) * -8 + 8;
    // The moon rises with the crates, 0.2 pixels per step, and never sinks back.
    const double target = rt::max(-10, rt::field<BackCont>(&BackCont::crates) * -2 + 50);
    // Ten crates give a target of 30; from 30 crates on it stays at -10.
    if (rt::gt(rt::background_y[4], target)) rt::background_y[4] -= 0.2;
}

void yardparralax::on_step() {
    if (const std::optional<double> px = scrParallaxX()) {
        // The larger divisor moves less and so looks farther away: at x 300 this layer sits at -15
        // and the next at -20.
        rt::background_x[1] = *px / -20;
        rt::background_x[2] = *px / -15;
    }
    rt::background_x[0] += 0.5;
    // Cleared each step so that the layer's own speed does not add to the 0.5 above.
    rt::background_hspeed[0] = 0;
}

void rocketparallax::on_draw() {
    const std::vector<rt::Instance*> players = rt::instances_of(obj_Player);
    if (players.empty()) return;
    // With several players the right side shows the one of slot 1 alone, when there is one.
    const rt::Instance* slot_one = nullptr;
    // A lone player leaves slot_one null, so the fallback loop below draws the same silhouette on
    // both sides.
    if (players.size() > 1) {
        for (const rt::Instance* i : players) {
            if (rt::eq(static_cast<const Player*>(i)->dp_index, 1)) {
                slot_one = i;
                break;
            }
        }
    }
    const auto silhouette = [](const rt::Instance* i, double sx) {
        const Player& p = static_cast<const Player&>(*i);
        rt::draw_sprite_ext(p.sprite_index, p.image_index, sx, 41, p.right, 1, 0, rt::c_black,
                            0.1);
    };
    const double right_x = rt::room_width() - 38;
    for (const rt::Instance* i : players) silhouette(i, 38);
    if (slot_one) {
        silhouette(slot_one, right_x);
    } else {
        for (const rt::Instance* i : players) silhouette(i, right_x);
    }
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
