// Sprite, background and font indices the game refers to by number. Each asset carries the
// index given here (assets/README.md, "Indices").
#pragma once

// --- Fonts (assets/fonts) ---
constexpr int fnt_small = 0;  // the game's first font: name entry, counters, hints
constexpr int fnt_large = 1;
constexpr int fnt_chat = 2;

// --- Backgrounds (assets/backgrounds) ---
constexpr int bg_menu = 0;  // the main menu's scrolling backdrop
constexpr int bg_notice = 1;  // the notice after the first name entry
// The level rooms' layers (10-29).
constexpr int bg_yard_sky = 10;
constexpr int bg_yard_far = 11;
constexpr int bg_yard_near = 12;
constexpr int bg_silo_wall = 13;
constexpr int bg_silo_rocket = 14;
constexpr int bg_temple_sky = 15;
constexpr int bg_temple_hills = 16;
constexpr int bg_temple_moon = 17;
constexpr int bg_temple_hall = 18;
constexpr int bg_pit_glow = 19;
constexpr int bg_silo_lamp = 20;

// --- Sprites of players, characters and weapons ---
// The characters' standing, walking, jumping and winning sprites are 1-38 and 42-50, by the
// character table (characters.cpp); 4 is the winning pose most of them share.
constexpr int spr_win = 4;
// Gun sprites, by the weapon table (weapons.cpp); each is drawn at the player's origin.
constexpr int spr_gun_pistol = 52;  // also the dual pistols
constexpr int spr_gun_revolver = 53;
constexpr int spr_gun_none = 54;
constexpr int spr_gun_machinegun = 57;
constexpr int spr_gun_shotgun = 58;
constexpr int spr_gun_katana = 59;  // ten frames: the swing counts down from 9
constexpr int spr_gun_bazooka = 63;
constexpr int spr_gun_mines = 67;
constexpr int spr_gun_flamethrower = 68;
constexpr int spr_flamethrower_tank = 69;  // drawn behind the figure
constexpr int spr_flame1 = 70;
constexpr int spr_flame2 = 71;
constexpr int spr_gun_disc = 72;  // ten frames: the recoil counts down from 9
constexpr int spr_gun_nadelauncher = 74;
constexpr int spr_gun_napalm = 75;
constexpr int spr_gun_chainsaw = 78;
constexpr int spr_gun_minigun = 79;
constexpr int spr_gun_laser = 80;
// Sprites without a fixed number take 300-349.
constexpr int spr_bullet = 300;
constexpr int spr_bigbullet = 301;
constexpr int spr_shotbullet = 302;
constexpr int spr_disc = 303;
constexpr int spr_slash = 304;
constexpr int spr_slashstripe = 305;
constexpr int spr_rocket = 306;
constexpr int spr_nade = 307;
constexpr int spr_mine = 308;
constexpr int spr_explo = 309;
constexpr int spr_explowall = 310;
constexpr int spr_laser = 311;
constexpr int spr_smoke = 312;
constexpr int spr_dust = 313;
constexpr int spr_shell = 314;
constexpr int spr_katana_mark = 315;  // its own picture: 72 stays the disc gun

// --- Sprites of levels, menus and screens ---
// The level select page: the level pictures (one frame per level), the lock over a level not
// unlocked yet, and the badge of an official SFMT.
constexpr int spr_level_picture = 102;
constexpr int spr_level_lock = 103;
constexpr int spr_official = 104;
// The enemies: walk, fall, angry walk and angry fall.
constexpr int spr_zombie_walk = 85;
constexpr int spr_zombie_fall = 86;
constexpr int spr_zombie_angry = 87;
constexpr int spr_zombie_angry_fall = 88;
constexpr int spr_flyer = 89;
constexpr int spr_flyer_angry = 90;
constexpr int spr_fattie_walk = 92;
constexpr int spr_fattie_fall = 93;
constexpr int spr_fattie_angry_fall = 94;
constexpr int spr_fattie_angry = 95;
// The statistics screen's marker over the selected character.
constexpr int spr_select_marker = 105;
// Level sprites without a fixed number take 350-399.
constexpr int spr_crate = 350;
constexpr int spr_wincrate = 351;
constexpr int spr_boss1 = 352;
constexpr int spr_boss1old = 353;
constexpr int spr_boss1attack = 354;
constexpr int spr_gib = 355;
constexpr int spr_lightbeam = 356;
constexpr int spr_flames = 357;
constexpr int spr_newflames = 358;
constexpr int spr_wallb = 359;
constexpr int spr_cutmask = 360;  // key colour on one side of a straight edge (a katana cut)
constexpr int spr_yardwall = 361;
constexpr int spr_silowall = 362;
constexpr int spr_templewall = 363;
constexpr int spr_pitwall = 364;
constexpr int spr_oneway = 365;
constexpr int spr_zone = 366;  // the box of the invisible room regions (crate blocker, kill zone)
// Screen sprites without a fixed number take 400-449.
constexpr int spr_studio_logo = 400;   // the splash: frame 0 dark, 1 lit
constexpr int spr_studio_flame = 401;  // the splash's flames
constexpr int spr_data_reset = 402;    // the data reset's picture
// Sprites of the challenges and the tutorial take 500-549.
constexpr int spr_challenge_icon = 500;  // frame 0 open, frame 1 locked
constexpr int spr_tutdoor = 501;         // frame 0 closed, frame 1 open
