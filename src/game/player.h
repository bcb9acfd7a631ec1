// `Player`: the figure one playing person controls in a level room. One exists per occupied
// lobby slot of a match (the placement object makes them); a respawn object brings a dead one
// back. Every other part of the game reads and writes it through the fields below.
//
// Its step reads the controls of its slot for the current lock-step frame, so the same inputs
// move it the same way on every machine; the order of everything it does, random draws
// included, is part of that agreement.
#pragma once

#include "game/characters.h"
#include "game/weapons.h"
#include "runtime/instance.h"

class enemy;
class Slash;
class Flame;
class Boss1Attack;
class SolidWall;
class OneWayPlatform;

class Player : public rt::Instance, public WeaponTable, public CharacterTable {
  public:
    // --- The record (flags are 1 or 0) ---
    double dp_index = 0;      // the lobby slot whose controls move it
    double right = 1;         // facing: 1 right, -1 left
    double mycol = 16777215;  // blend colour of everything it draws
    double mycrates = 0;      // crates picked up this match; carried over by a respawn
    double mykills = 0;       // other players' deaths credited to it; carried over
    double mydeaths = 0;      // its deaths this match, counted by the respawn
    double my_health = 4;
    double my_health_max = 4;
    double won = 0;
    double shield = 25;  // spawn protection, steps left
    double wep = 0;      // weapon id (weapons.h)
    double lastwep = 0;
    double gunimg = 0;     // frame of the gun sprite; firing raises it, each step lowers it
    double can_shoot = 1;  // the weapon's cooldown is over
    double safediscs = 0;  // while above 0.5 its new discs harm no player
    double ground_t = 0;   // steps since it last stood on ground
    double can_jump = 1;
    double skin = 1;        // character id
    double nextwep_in = 0;  // crates still to be picked up before its weapon is swapped
    double myidle = 0, mywalk = 0, myjump = 0, mywin = 0;  // the sprites of its character
    double joy = 0;  // the gamepad of the older local set-up (`JAPANESE`)

    // --- Events ---
    void on_create() override;
    void on_room_start() override;
    void on_step() override;
    void on_alarm(int k) override;
    void on_destroy() override;
    void on_outside_room() override;
    void on_draw() override;

    void collide_wall(SolidWall& other);
    void collide_platform(OneWayPlatform& other);
    void collide_enemy(enemy& other);
    void collide_slash(Slash& other);
    void collide_boss_attack(Boss1Attack& other);
    void collide_flame(Flame& other);

    // --- Scripts run on a Player ---
    void scrPlayercreate();
    void scrStep();
    // Dresses it in character c: `skin` and its four sprites, shown standing. An id outside
    // 1..16 (a stored or announced choice can be anything) shows character 1.
    void scrPlayerSetSkin(double c);
    // The character set-up (alarm 7): the match's choice for its slot, or a random unlocked
    // character unlike every other Player's.
    void setup_character();
    // The health death: destroyed, and every other Player credited with a kill.
    void health_death();
};

// A death's cause in the game record: `UberCont.death` entry k grows by 1 and
// `UberCont.lastdeath` = k.
void count_death_cause(double k);

// A gun thrown off a Player: `debris`, a corpse the caller has just made at the Player's
// position, shows the gun sprite of weapon `w` at the Player's frame and facing, and flies off
// in a random direction at 0.5 to 1.5 pixels per step, plus 2 upward. Two draws, direction
// first, made even without debris.
void player_throw_gun(const Player& p, rt::Instance* debris, double w);

// The Player's collision events and its object's registration.
void player_register_object();
