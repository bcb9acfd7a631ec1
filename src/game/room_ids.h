// Room indices: the room order. room_goto_next goes to the next index, so the start-up screens
// after the first room and the fixed places of the menu, data reset, tutorial and level rooms
// keep these numbers. Challenge rooms come later in the order and are found by name.
#pragma once

constexpr int rm_start = 0;    // objStart: start-up and the name entry
constexpr int rm_startup = 1;  // the studio splash, after the first-run name entry
constexpr int rm_menu = 2;     // `romMenu`, the main menu
constexpr int rm_data = 3;     // `romData`, the data reset
constexpr int rm_notice = 4;   // `romNotice`: the notice; no rule reaches it yet
constexpr int rm_tutorial = 5;
constexpr int rm_level0 = 6;  // `level0` .. `level2`: the level of `UberCont.lastlevel`
constexpr int rm_level1 = 7;
constexpr int rm_level2 = 8;
constexpr int rm_challenge_select = 9;  // the challenge select screen; the challenges follow it
constexpr int rm_boss = 21;    // `Challenge12`: the boss room, found by name like the challenges
