#include <cmath>

#include "game/backcont.h"
#include "game/object_ids.h"
#include "game/profile.h"
#include "game/sprite_ids.h"
#include "game/uber_cont.h"
#include "hud/text.h"
#include "levels/boxes.h"
#include "levels/director.h"
#include "levels/unlocks.h"
#include "levels/score_reports.h"
#include "lockstep/queries.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

double record(double UberCont::*field) {
    return rt::field<UberCont>(field);
}

// choose over a list: entry floor(random(n)), one draw.
double choose_in(const std::vector<double>& list) {
    const double r = rt::random(static_cast<double>(list.size()));
    const auto k = static_cast<std::size_t>(rt::floor(r));
    return list[k < list.size() ? k : list.size() - 1];
}

}  // namespace

WaveRow wave_row(double difficulty) {
    const double Z = obj_Zombie, F = obj_Flyer, T = obj_Fattie, R = obj_ZombieRow;
    if (rt::eq(difficulty, 3) || rt::eq(difficulty, 4)) {
        return {50, {Z, Z, Z, Z, Z, F, F, F, T, T, R, R}};
    }
    if (rt::eq(difficulty, 2)) return {80, {Z, Z, Z, Z, Z, F, F, T, R}};
    if (rt::eq(difficulty, 1)) return {100, {Z, Z, Z, Z, Z, F, F, T}};
    if (rt::eq(difficulty, 0)) return {130, {Z, Z, Z, Z, Z, F, F}};
    return {};
}

void Spawner::on_create() {
    alarm[0] = 30;
    submit = 0;
    // The normal, SFMT and ambush modes are played without the one-way platforms.
    if (rt::gt(record(&UberCont::difficulty), 1)) rt::instance_destroy(obj_OneWayPlatform);
}

void Spawner::on_alarm(int k) {
    if (k == 0) wave();
}

void Spawner::wave() {
    const bool players = rt::instance_exists(obj_Player) || rt::instance_exists(obj_VersusMode);
    if (!players || rt::instance_exists(obj_KatanaMode)) return;  // no further wave here
    const WaveRow row = wave_row(record(&UberCont::difficulty));
    if (row.kinds.empty()) return;
    alarm[0] = row.interval;
    const double kind = choose_in(row.kinds);
    rt::instance_create(rt::room_width() * 0.5, 0, static_cast<int>(kind));
}

void Spawner::on_draw() {
    const double c = rt::field<BackCont>(&BackCont::crates);
    const double d = record(&UberCont::difficulty);
    const double L = record(&UberCont::lastlevel);
    if (rt::instance_exists(obj_Player) || rt::instance_exists(obj_KatanaMode) ||
        rt::instance_exists(obj_gameend)) {
        draw_counter(c, d, L);
    } else if (!rt::eq(submit, 1)) {
        game_over(c, d, L);
    }
}

void Spawner::draw_counter(double c, double d, double L) {
    draw_set_text(fnt_large, 1, 1);
    std::string text = rt::string(c);
    // The mark of a run past the stored best; in normal mode not on a level's first play.
    const UberCont* uc = rt::first<UberCont>();
    const double plays = uc ? uc->plays.get(L) : 0;
    if ((!rt::eq(d, 2) || rt::gt(plays, 1)) && rt::gt(c, scrLevelScore(L, d))) text += "!";
    rt::draw_set_colour(rt::c_white);
    draw_text_shadow(rt::room_width() * 0.5, 22, text, 2);
    draw_reset_text();
}

void Spawner::game_over(double c, double d, double L) {
    submit = 1;
    rt::instance_destroy(obj_respawn);
    // The unlock boxes it queues come before the game-over box, and it sees the old best.
    scrUnlockCheck(*this);
    dir = rt::instance_create(x, y, obj_GameOver);
    if (gameend* box = rt::instance_get_as<gameend>(dir)) {
        box->unimportant = 1;
        box->gameovertext = "CRATES: " + rt::string(rt::field<BackCont>(&BackCont::crates));
    }
    const bool offline = !dp_get_is_online();
    UberCont* uc = rt::first<UberCont>();
    if (!uc) return;
    const ModeBests bests = mode_bests(*uc, d);
    if (!bests.scores || !rt::gt(c, bests.scores->get(L))) return;
    if (offline) scrGameSaveInt("level" + rt::string(L), bests.key, c);
    bests.scores->set(L, c);
    if (gameend* box = rt::instance_get_as<gameend>(dir)) box->unimportant = 0;
}

void Spawner::on_room_end() {
    const double c = rt::field<BackCont>(&BackCont::crates);
    // Only a finished run with a score is reported: a run left while a Player still plays is
    // not a best, whatever the mode, and a run of no crates says nothing.
    if (!rt::gt(c, 0)) return;
    const double d = record(&UberCont::difficulty);
    const double L = record(&UberCont::lastlevel);
    UberCont* uc = rt::first<UberCont>();
    const ModeBests bests = uc ? mode_bests(*uc, d) : ModeBests{};
    if (!rt::instance_exists(obj_Player) && bests.scores && rt::eq(c, bests.scores->get(L))) {
        scrSubmit();
    }
    scrSubmitCrates();
}
