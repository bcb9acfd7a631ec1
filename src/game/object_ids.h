// Object indices. Many objects have a fixed number, and they keep it: the collision events of
// an instance run in ascending order of the target's index, so the numbers are part of how the
// game plays. The other objects take a number from the block of the module that owns them.
//
// Blocks for unnumbered objects:
//   200-219  game shell (start-up, controller, host object, placement)
//   220-299  players, weapons and projectiles
//   300-399  levels (crates, enemies, directors, effects)
//   400-499  menus, screens and chat
//   500-599  profile, progress, challenges and tutorial
#pragma once

// --- Fixed numbers ---
constexpr int obj_UberCont = 0;
constexpr int obj_BackCont = 1;
constexpr int obj_TutSpawner = 5;
constexpr int obj_Chall01 = 8;  // Chall01 .. Chall11 are 8 .. 18
constexpr int obj_Chall07 = 14;  // no shooting
constexpr int obj_Chall09 = 16;  // katana only
constexpr int obj_Chall10 = 17;  // played at SFMT difficulty
constexpr int obj_Chall11 = 18;
constexpr int obj_Timer = 19;
constexpr int obj_KatanaMode = 21;
constexpr int obj_ModeMarker = 22;
constexpr int obj_VersusMode = 23;
constexpr int obj_CoopMode = 24;
constexpr int obj_ScrollMarker = 26;
constexpr int obj_SolidWall = 28;
constexpr int obj_OneWayPlatform = 30;
constexpr int obj_CrateBlocker = 37;
constexpr int obj_EnemyKillZone = 38;
constexpr int obj_respawn = 44;
constexpr int obj_Player = 45;
constexpr int obj_Zombie = 46;
constexpr int obj_ZombieRow = 47;
constexpr int obj_ZCorpse = 48;
constexpr int obj_Fattie = 52;
constexpr int obj_Flyer = 55;
constexpr int obj_Crate = 69;
constexpr int obj_WinCrate = 70;
constexpr int obj_WepText = 74;
constexpr int obj_CreditsNew = 78;
constexpr int obj_StatsNew = 79;
constexpr int obj_MenuFix = 80;
constexpr int obj_MultiMenu = 81;
constexpr int obj_GameMenu = 82;
constexpr int obj_MetaMenu = 83;
constexpr int obj_Disclaimer = 92;
constexpr int obj_Ostrawen = 93;
constexpr int obj_OstraFlame = 94;

// --- Game shell (200-219) ---
constexpr int obj_objStart = 200;
constexpr int obj_obj_dp = 201;
constexpr int obj_MULTIPLAY = 202;
constexpr int obj_JAPANESE = 203;
constexpr int obj_Scaler = 204;

// --- Players, weapons and projectiles (220-299) ---
constexpr int obj_Bullet = 220;
constexpr int obj_BigBullet = 221;
constexpr int obj_ShotBullet = 222;
constexpr int obj_Flame = 223;
constexpr int obj_Disc = 224;
constexpr int obj_Slash = 225;
constexpr int obj_SlashStripe = 226;
constexpr int obj_Rocket = 227;
constexpr int obj_Nade = 228;
constexpr int obj_NapNade = 229;
constexpr int obj_Mine = 230;
constexpr int obj_Explo = 231;
constexpr int obj_ExploWall = 232;
constexpr int obj_Laser = 233;

// --- Levels (300-399) ---
// The level objects that players and projectiles touch: their base classes stand in src/game
// (enemy.h, effects.h, walls.h), below the players; the levels module builds on them.
constexpr int obj_enemy = 300;  // parent of Zombie, Flyer, Fattie
constexpr int obj_Boss1Attack = 302;
constexpr int obj_Smoke = 303;
constexpr int obj_Dust = 304;
constexpr int obj_Shell = 305;
constexpr int obj_ZCorpseLaser = 306;
constexpr int obj_Spawner = 307;
constexpr int obj_Spawner_OLD = 308;
constexpr int obj_CrateLocker = 309;
constexpr int obj_gameend = 310;  // parent of GameOver, UNLOCKtext and TutWin
constexpr int obj_GameOver = 311;
constexpr int obj_UNLOCKtext = 312;
constexpr int obj_Boss1 = 313;
constexpr int obj_Boss1OLD = 314;
constexpr int obj_ZCorpseHalf = 315;
constexpr int obj_Gib = 316;
constexpr int obj_LightBeam = 317;
constexpr int obj_Flames = 318;
constexpr int obj_NewFlames = 319;
constexpr int obj_WallB = 320;
constexpr int obj_yardparralax = 321;
constexpr int obj_rocketparallax = 322;
constexpr int obj_templeparralax = 323;
// The level rooms' wall tiles: kinds of `SolidWall` that differ only in their look.
constexpr int obj_YardWall = 324;
constexpr int obj_SiloWall = 325;
constexpr int obj_TempleWall = 326;
constexpr int obj_PitWall = 327;
// The carrier of a won challenge, from the goal crate to the challenge select screen.
constexpr int obj_challengewin = 330;

// --- Menus and screens (400-499) ---
constexpr int obj_DataCleaning = 400;

// --- Profile, progress, challenges and tutorial (500-599) ---
constexpr int obj_ChallengeSelect = 500;
constexpr int obj_TutDoor = 501;
constexpr int obj_TutWin = 502;  // a kind of gameend
constexpr int obj_playtut = 503;
constexpr int obj_GotoLevelselect = 504;
