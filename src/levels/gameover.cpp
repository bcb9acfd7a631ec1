// The game-over box's picture, which also keeps its state: the main text (whose length decides
// when the box may close), the hints and the sliding score line change in its Draw, so it runs
// alike on every machine whether or not anything is shown.
#include "game/backcont.h"
#include "game/object_ids.h"
#include "game/profile.h"
#include "game/sprite_ids.h"
#include "game/uber_cont.h"
#include "game/weapons.h"
#include "hud/text.h"
#include "levels/boxes.h"
#include "lockstep/helpers.h"
#include "runtime/draw.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

double crates() {
    return rt::field<BackCont>(&BackCont::crates);
}

// The best of the level in the mode, or -1 for a mode without one.
double mode_best(const UberCont& uc, double level, double mode) {
    if (rt::eq(mode, 2)) return uc.best.get(level);
    if (rt::eq(mode, 3)) return uc.bestS.get(level);
    if (rt::eq(mode, 4)) return uc.bestA.get(level);
    return -1;
}

// The line under the title: the unlocks waiting, the way to the best score, or the way to the
// next weapon. Left as it was when none applies (a mode without a best while the box is
// unimportant).
void score_hint(GameOver& box) {
    const int boxes = rt::instance_number(obj_gameend);
    if (boxes >= 2) {
        const int k = boxes - 1;
        box.subtext = k == 1 ? "You have acquired " + rt::string(k) + " new unlock!"
                             : "You have acquired " + rt::string(k) + " new unlocks!";
        return;
    }
    const UberCont* uc = rt::first<UberCont>();
    if (!uc) return;
    if (rt::truthy(uc->gotwep.get(14))) {
        const double n = crates();
        const double best = mode_best(*uc, uc->lastlevel, uc->difficulty);
        if (rt::ge(n, best) && rt::eq(box.unimportant, 0)) {
            box.subtext = "New highscore!";
        } else if (rt::ge(best, 0)) {
            const double d = best - n;
            if (rt::eq(uc->difficulty, 4) && rt::eq(n, 0)) {
                box.subtext = "Playing ambush I see?";
            } else if (rt::gt(d, 1)) {
                box.subtext = "Only " + rt::string(d) + " crates to your highscore!";
            } else if (rt::gt(d, 0)) {
                box.subtext = "Just 1 crate to your highscore!";
            } else {
                box.subtext = "Your old highscore!";
            }
        }
        return;
    }
    const double k = scrNextWep(uc->crates) - uc->crates;
    if (rt::gt(k, 1)) {
        box.subtext = "Only " + rt::string(k) + " crates to the next weapon.";
    } else if (rt::gt(k, 0)) {
        box.subtext = "Just 1 crate to the next weapon!";
    } else {
        box.subtext = "Good job.";
    }
}

}  // namespace

std::string gameover_unlock_hint() {
    const UberCont* uc = rt::first<UberCont>();
    if (!uc) return "";
    const double L = uc->lastlevel, D = uc->difficulty;
    const double modes = uc->modemax.get(L);
    const auto missing = [&](int c) { return rt::eq(uc->gotchar.get(c), 0); };
    // Every row that holds assigns its text: the last one wins.
    std::string hint;
    if (rt::gt(modes, 1) && rt::eq(D, 2)) hint = "Why don't you give SFMT a try?";
    if (rt::eq(D, 2) && missing(3)) hint = "Score 100 to unlock a new character.";
    if (rt::eq(D, 3) && missing(12)) hint = "Score 50 to unlock a new character.";
    if (rt::eq(modes, 1)) hint = "Score 40 to unlock SFMT.";
    if (rt::eq(L, 2) && missing(9)) hint = "Score 35 to unlock a new character.";
    if (rt::eq(L, 1) && missing(4)) hint = "Score 30 to unlock a new character.";
    if (rt::eq(L, 0) && missing(6)) hint = "Score 25 to unlock a new character.";
    if (rt::eq(modes, 2) && rt::eq(D, 3)) hint = "Score 20 to unlock Ambush.";
    if (rt::eq(D, 4) && missing(11)) hint = "Score 20 to unlock a new character.";
    if (rt::eq(L, 2) && missing(7)) hint = "Score 10 to unlock a new character.";
    if (rt::eq(L, 0) && rt::eq(uc->levelmax, 0)) hint = "Score 10 to unlock the next level.";
    if (rt::eq(L, 1) && rt::eq(uc->levelmax, 1)) hint = "Score 10 to unlock the next level.";
    return hint;
}

void GameOver::on_draw() {
    const double tx = rt::room_width() / 2.0, ty = rt::room_height() / 2.0;
    const UberCont* uc = rt::first<UberCont>();
    const double L = uc ? uc->lastlevel : 0, D = uc ? uc->difficulty : 0;

    draw_set_text(fnt_large, 1, 1);
    subtext2 = gameover_unlock_hint();
    // Same length as what is typed, so the box may close 10 Steps after the typing ends.
    mytext = "GAME OVER#crates: " + rt::string(crates());
    score_hint(*this);

    draw_bands(!subtext2.empty());

    // The title, then the score line typed on after it (its "#" puts it on the next line).
    const double h = rt::string_height("G");
    const int typed = static_cast<int>(gameover);
    const std::string title = rt::string_copy("GAME OVER", 1, typed);
    const std::string line = rt::string_copy("#" + gameovertext, 1, typed - 9);
    rt::draw_set_alpha(1);
    rt::draw_text(tx, ty + 2 - h / 2, title);
    rt::draw_text(tx + textx, ty + 2, line);
    rt::draw_set_colour(rt::c_white);
    rt::draw_text(tx, ty - h / 2, title);
    rt::draw_text(tx + textx, ty, line);

    draw_set_text(fnt_small, 1, 1);
    draw_text_shadow(tx, ty + 26, subtext, 1);
    rt::draw_set_colour(rt::c_silver);
    draw_text_shadow(tx, ty + 36, subtext2, 1);
    draw_reset_text();

    // The score line rests, slides out to the left, comes back from the right with the other
    // text (crates, then best) and rests again.
    texttime += 1;
    if (rt::gt(texttime, 120)) textx -= 30;
    if (rt::gt(textx, 0)) textx -= 30;
    if (rt::lt(textx, -150)) {
        textx = 150;
        texttime = 0;
        mode = cycle(mode + 1, 0, 2);
        if (rt::eq(mode, 0)) gameovertext = "CRATES: " + rt::string(crates());
        if (rt::eq(mode, 1)) gameovertext = "BEST: " + rt::string(scrLevelScore(L, D));
    }
    draw_reset_text();
}
