#include "progress/challenge_rooms.h"

#include <string>
#include <utility>

#include "game/backcont.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/sprite_ids.h"
#include "game/uber_cont.h"
#include "levels/challenge_win.h"
#include "levels/crates.h"
#include "levels/director.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

constexpr double first_enemy = 30;  // steps from the room's start to the first enemy

struct Rule {
    double goal;
    double interval;  // steps between enemies; 0: none come
};

// By challenge number 1 to 11. Challenges 9 and 11 wait 60 to 90 steps, drawn anew each time.
constexpr std::pair<int, Rule> rules[] = {
    {1, {5, 0}},   {2, {5, 90}},  {3, {10, 90}}, {4, {10, 0}},  {5, {10, 80}},  {6, {7, 70}},
    {7, {5, 60}},  {8, {10, 80}}, {9, {10, 60}}, {10, {6, 50}}, {11, {10, 60}},
};

Rule rule(int n) {
    for (const auto& [k, r] : rules) {
        if (k == n) return r;
    }
    return {1, 0};
}

// The challenge's enemy: one choose over its list, in the list's order.
double enemy_of(int n) {
    const double Z = obj_Zombie, F = obj_Flyer, T = obj_Fattie, R = obj_ZombieRow;
    switch (n) {
        case 2:
        case 3: return Z;
        case 5: return F;
        case 6: return rt::choose({Z, Z, Z, Z, Z, T});
        case 7: return rt::choose({Z, Z, Z, Z, Z, F, F, T});
        case 8: return rt::choose({Z, Z, Z, Z, Z, F, F, T, R});
        case 9:
        case 11: return rt::choose({Z, Z, Z, Z, Z, F, F, T, R, R});
        case 10: return rt::choose({Z, Z, Z, Z, Z, F, F, F, T, T, R, R});
        default: return -1;
    }
}

template <int N>
void register_controller() {
    std::string name = N < 10 ? "Chall0" : "Chall";
    name += std::to_string(N);
    rt::object_register<Chall<N>>({.index = obj_Chall01 + N - 1, .name = name, .depth = -90});
}

template <int... N>
void register_all(std::integer_sequence<int, N...>) {
    (register_controller<N + 1>(), ...);
}

}  // namespace

double challenge_goal(int n) {
    return rule(n).goal;
}

int ChallengeController::number() const {
    return object_index() - obj_Chall01 + 1;
}

void ChallengeController::on_create() {
    submit = 0;
    gameover = 0;
    if (rule(number()).interval > 0) alarm[0] = first_enemy;
}

void ChallengeController::on_alarm(int k) {
    if (k != 0) return;
    const int n = number();
    if (n == 9 || n == 11) {
        alarm[0] = 60 + rt::random(30);  // drawn before the enemy is chosen
    } else {
        alarm[0] = rule(n).interval;
    }
    const double kind = enemy_of(n);
    if (kind >= 0) rt::instance_create(rt::room_width() / 2.0, 0, static_cast<int>(kind));
}

void ChallengeController::on_step() {
    const int n = number();
    scrCrateWin(rule(n).goal);
    if (n == 7) {
        rt::with<Player>([](Player& p) { p.wep = 0; });
        rt::with<WepText>([](WepText& t) { t.mytext = ""; });
    } else if (n == 9) {
        rt::with<Player>([](Player& p) { p.wep = 5; });
    } else if (n == 11) {
        rt::with<Player>([](Player& p) { p.wep = 4; });
    }
}

void ChallengeController::record_loss() {
    submit = 1;
    // The crates were counted into the lifetime total as they were picked up; only the
    // challenge's best is recorded here.
    UberCont* uc = rt::first<UberCont>();
    if (!uc) return;
    const double crates = rt::field<BackCont>(&BackCont::crates);
    const double slot = 3 + number();
    if (rt::gt(crates, uc->best.get(slot))) uc->best.set(slot, crates);
}

void ChallengeController::on_draw() {
    // Its own font, alignment and colour, left in force for the Draws after it.
    rt::draw_set_halign(rt::fa_center);
    rt::draw_set_valign(rt::fa_middle);
    rt::draw_set_font(fnt_large);
    rt::draw_set_colour(rt::c_black);
    const std::string crates = rt::string(rt::field<BackCont>(&BackCont::crates));
    const double cx = rt::room_width() / 2.0;
    if (rt::instance_exists(obj_Player) || rt::instance_exists(obj_VersusMode)) {
        rt::draw_text(cx, 24, crates);
        rt::draw_set_colour(rt::c_white);
        rt::draw_text(cx, 22, crates);
        return;
    }
    if (rt::eq(submit, 0)) record_loss();
    const double cy = rt::room_height() / 2.0;
    const std::string text =
        rt::string_copy("GAME OVER#crates: " + crates, 1, static_cast<int>(gameover));
    rt::draw_text(cx, cy + 2, text);
    rt::draw_set_colour(rt::c_white);
    rt::draw_text(cx, cy, text);
    gameover += 1;
}

void challenge_rooms_register() {
    register_all(std::make_integer_sequence<int, 11>{});
    // The room of challenge 4 gives its countdown 20 seconds.
    rt::instance_code_register("challenge_timer", [](rt::Instance& i) {
        if (Timer* t = dynamic_cast<Timer*>(&i)) t->time = 20;
    });
}
