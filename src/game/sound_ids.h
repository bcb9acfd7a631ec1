// Sound resources by index: effects and music tracks share one index space (the game plays
// music through audio_play_sound too). Each asset in assets/sounds and assets/music carries
// the index given here.
#pragma once

// --- Music (assets/music) ---
constexpr int snd_music_level2 = 35;
constexpr int snd_music_level3 = 36;
constexpr int snd_music_menu = 37;  // the main menu and the data reset room; Back to the menu
constexpr int snd_music_level0 = 39;
constexpr int snd_music_level1 = 40;

// --- Sound effects of players, weapons and projectiles ---
constexpr int snd_hit = 4;  // a bullet or pellet hit; a big bullet's end
constexpr int snd_shoot = 5;
constexpr int snd_death = 8;
constexpr int snd_explosion = 9;
constexpr int snd_stripe = 11;
constexpr int snd_slash = 12;
constexpr int snd_bigshot = 13;
constexpr int snd_mine_armed = 14;
constexpr int snd_rocket = 15;
constexpr int snd_shotgun = 16;
constexpr int snd_shell = 17;
constexpr int snd_disc_hit = 19;
constexpr int snd_disc_bounce = 20;
constexpr int snd_disc_fire = 21;
constexpr int snd_flame = 22;
constexpr int snd_burn = 23;
constexpr int snd_jump = 24;
constexpr int snd_nade = 25;
constexpr int snd_mine_laid = 26;
constexpr int snd_laser_charge = 28;
constexpr int snd_laser_shot = 29;
constexpr int snd_napalm = 30;

// --- Sound effects of levels, menus and screens ---
constexpr int snd_angry = 0;          // an enemy comes back from the fire pit
constexpr int snd_fattie_death = 1;   // also the older boss's death
constexpr int snd_land = 2;           // a heavy landing
constexpr int snd_crate = 3;          // a crate picked up
constexpr int snd_flyer_death = 10;
constexpr int snd_zombie_death = 18;
constexpr int snd_box_close = 31;     // a message box closed while others wait
constexpr int snd_menu_back = 32;
constexpr int snd_menu_confirm = 33;
constexpr int snd_menu_move = 34;     // the cursor moves or a selector steps
