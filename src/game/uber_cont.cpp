#include "game/uber_cont.h"

#include "game/profile.h"
#include "game/progress_record.h"
#include "game/room_ids.h"
#include "game/sound.h"
#include "game/sound_ids.h"
#include "game/trace.h"
#include "hud/chat.h"
#include "lockstep/control_queries.h"
#include "lockstep/queries.h"
#include "lockstep/setup.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/world.h"

void UberCont::scrUberCreate() {
    scale = 4;
    fullscreen = 1;
    sounds = 1;
    music = 1;
    music_ref.reset();
    curmus = -4;
    menuy = 0;

    char_ = -1;
    skin = 1;
    newchar = 0;
    lastwep = 0;
    newwep = 0;

    difficulty = 2;
    ambush = 1;
    lastlevel = 0;
    lastdeath = 0;
    challenge = 1;
    tutorial = 1;
    timer = 3000;

    crates = 0;
    kills = 0;
    deaths = 0;
    mins = 0;
    kill = {0, 0, 0, 0, 0, 0, 0};
    death = {0, 0, 0, 0, 0, 0, 0, 0, 0};

    levelmax = 0;
    challengemax = 1;
    modemax = {1, 1, 1};
    plays = {0, 0, 0};
    best = GrowArray();
    for (int i = 0; i <= 14; ++i) best.set(i, 0);
    bestS = {0, 0, 0};
    bestA = {0, 0, 0};
    // Weapons 1, 2, 3, 6 and 11 and characters 1, 2 and 5 are there from the start.
    gotwep = GrowArray();
    for (int w = 0; w <= 15; ++w)
        gotwep.set(w, (w == 1 || w == 2 || w == 3 || w == 6 || w == 11) ? 1 : 0);
    gotchar = GrowArray();
    for (int c = 0; c <= 12; ++c) gotchar.set(c, (c == 1 || c == 2 || c == 5) ? 1 : 0);
    official = 0;
    unlocks = 8;
    unlockmax = 31;
    version = 102;
}

void UberCont::on_create() {
    scrUberCreate();
    curmus = -4;
}

void UberCont::on_game_start() {
    curmus = -4;
}

void UberCont::on_step() {
    // Once an online match is over, the progress peers brought gives way to the player's own.
    if (!(dp_get_is_online() && dp_get_is_playing())) progress_own_restore();

    // A minute every 3001 active steps: 3000 counted down, one to reload.
    if (timer > 0) {
        timer -= 1;
    } else {
        timer = 3000;
        mins += 1;
    }

    ambush = rt::eq(difficulty, 4) ? 1 : 0;

    // Back leaves any room but the menu and the data reset, whose pages handle it themselves,
    // and the name entry, which must not be skipped (its Escape ends the game instead).
    // In a match this is slot 0's Back as played in the frame, so every peer leaves together.
    const int r = rt::room();
    if (dp_button_pressed(0, dp_button_back) > 0.5 && r != rm_data && r != rm_menu &&
        r != rm_start) {
        scrMusic(snd_music_menu);
        curmus = -4;
        rt::room_goto(rm_menu);
    }

    if (r == rm_menu) rt::background_x[0] += 0.2;
}

// Leaving a level, challenge or tutorial room (by Back, a finished run or anything else) and
// ending the program keep the totals counted there. The data reset room is not left this way:
// the profile it removes must not come back.
void UberCont::on_room_end() {
    if (rt::room() >= rm_tutorial) profile_totals_keep();
}

void UberCont::on_game_end() {
    if (rt::room() != rm_data) profile_totals_keep();
}

void UberCont::on_alarm(int k) {
    if (k == 0) scrPause();
}

void UberCont::on_draw_gui() {
    scrChatDraw(2, 158, 236);
}
