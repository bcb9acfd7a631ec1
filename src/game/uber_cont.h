// `UberCont`: the game's persistent controller and the game record it holds. One instance,
// created by the start-up and alive until the program ends. Other code reads and writes the
// record through the instance (rt::first<UberCont>(), or rt::field / rt::field_set for a read
// or write through the object).
//
// Besides holding the record, the controller counts minutes of play, keeps the ambush flag in
// step with the mode, returns to the main menu on the Back control, scrolls the menu's
// backdrop and draws the chat overlay. The full-screen keys are the program's, read by the
// host object (program_keys.h), which a match never freezes.
#pragma once

#include <optional>
#include <string>

#include "game/grow_array.h"
#include "runtime/instance.h"

class UberCont : public rt::Instance {
  public:
    // --- Settings and presentation ---
    double scale = 4;              // window: 240 x scale by 160 x scale
    double fullscreen = 1;         // start in full screen; read only at start-up
    double sounds = 1;             // gain of sound effects, 0..1
    double music = 1;              // music volume factor, 0..1
    std::optional<int> music_ref;  // the music voice playing now
    double curmus = -4;            // music marker; nothing depends on its value
    double menuy = 0;              // smoothed y of the menu highlight band

    // --- Profile, selection and last unlocks ---
    std::string name;    // set by the profile load or the name entry before anything reads it
    double char_ = -1;   // `char`: selected character id; -1 = a random unlocked one
    double skin = 1;     // character shown by the most recently set-up Player
    double newchar = 0;  // character unlocked last, 0 = none
    double lastwep = 0;
    double newwep = 0;  // weapon unlocked last; the next crate gives it once

    // --- Current run ---
    double difficulty = 2;  // 2 normal, 3 "SFMT", 4 "ambush"
    double ambush = 1;      // 1 exactly when difficulty is 4, from the first step on
    double lastlevel = 0;
    double lastdeath = 0;  // 1..3 by enemy kind, 4..6 angry kinds, 7 own disc, 8 fall
    double challenge = 1;
    double tutorial = 1;
    double timer = 3000;  // steps left until the next counted minute

    // --- Lifetime statistics ---
    double crates = 0;
    double kills = 0;
    double deaths = 0;
    double mins = 0;
    GrowArray kill;   // entries 1..6: kills by enemy kind
    GrowArray death;  // entries 1..8: deaths by cause

    // --- Progress and unlocks ---
    double levelmax = 0;
    double challengemax = 1;
    GrowArray modemax;  // entries 0..2
    GrowArray plays;    // entries 0..2
    GrowArray best;     // 0..2 best normal score per level; 3 + n best crates of challenge n
    GrowArray bestS;    // entries 0..2
    GrowArray bestA;    // entries 0..2
    GrowArray gotwep;   // by weapon id 0..15
    GrowArray gotchar;  // by character id 0..12
    double official = 0;
    double unlocks = 8;
    double unlockmax = 31;
    double version = 102;

    // The record's defaults, all in one pass (`scrUberCreate`).
    void scrUberCreate();

    void on_create() override;
    void on_game_start() override;
    void on_step() override;
    void on_alarm(int k) override;
    void on_room_end() override;
    void on_game_end() override;
    void on_draw() override {}
    void on_draw_gui() override;
};
