/*
 * Runs the tutorial around the crate count kept in BackCont. The director's alarms release the
 * first crate and the enemies, its step sets the tutorial flag in UberCont at 10 crates, and its
 * draw shows the hints and restarts the room once the player is gone. The door waits for that flag
 * and turns a touch into the completion box. A playtut marker carries the checkpoint across a
 * restart: the director makes it, the end of the room removes it below 3 crates, and the next
 * director trades it for a starting count of 3.
 */
#include "progress/tutorial.h"

#include <numbers>

#include "hud/text.h"
#include "game/backcont.h"
#include "game/enemy.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "game/room_ids.h"
#include "game/sprite_ids.h"
#include "game/uber_cont.h"
#include "levels/crates.h"
#include "lockstep/control_queries.h"
#include "runtime/draw.h"
#include "runtime/object.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

constexpr double checkpoint = 3;  // crates an attempt resumes at after a death
constexpr double goal = 10;
// Once the Restart control may start the room again after a death, the room says which key
// does it, under the hint in the hint's own look (Restart is Enter and Z by default).
constexpr const char* restart_hint = "Z/Enter restarts.";

// The count lives in BackCont, so the director and the playtut marker judge the same value.
double crates() {
    return rt::field<BackCont>(&BackCont::crates);
}

double goal_reached() {
    return rt::field<UberCont>(&UberCont::tutorial);
}

void enemy_at_top(double kind) {
    rt::instance_create(rt::room_width() / 2.0, 0, static_cast<int>(kind));
}

}  // namespace

// The rows are tested in order, so a reached goal hides every crate hint. With 3 crates, no enemy
// alive and none left to release, the hint asks for the crate; with 3 crates and one enemy alive
// it explains firing.
std::string tutorial_hint(double reached, double c, double angry, double enemymax, int enemies) {
    if (rt::eq(reached, 1)) return "Get to the door!";
    if (rt::le(c, 0)) return "Arrow keys walk.#Get the crate.";
    if (rt::eq(c, 1)) return "Z/up jumps.#Hold to jump higher.";
    if (rt::eq(c, 2)) {
        if (rt::eq(angry, 0)) return "Avoid the enemy.";
        if (rt::eq(angry, 1)) return "The fire makes enemies angry.";
        if (rt::ge(angry, 2)) return "The fire makes enemies angry.#Get the crate.";
    }
    if (rt::eq(c, 3)) {
        if (rt::eq(enemymax, 0) && enemies == 0) return "Get the crate.";
        return "Kill enemies that get in your way.#X fires.";
    }
    if (rt::ge(c, 4)) return "Get 10 crates.#Crates are score.";
    return "";  // between the rows (a fractional count): no hint
}

void TutorialDirector::on_create() {
    alarm[0] = 30;
    alarm[1] = 30;
    // This alarm runs out first, so the checkpoint's count is in place before the first crate and
    // the first enemy are due.
    alarm[2] = 1;
    // The stock of enemies for the stretch below 5 crates; release_enemy uses up one for each it
    // sends.
    enemymax = 2;
    angry = 0;
    submit = 0;
    gameover = 0;
}

void TutorialDirector::on_alarm(int k) {
    if (k == 2) {
        // The checkpoint: the attempt before this one reached 3 crates.
        if (rt::instance_exists(obj_playtut)) {
            rt::field_set<BackCont>(&BackCont::crates, checkpoint);
            rt::instance_destroy(obj_playtut);
        }
        // Every attempt leaves a new marker, even the first; playtut::on_room_end decides whether
        // it lasts.
        rt::instance_create(x, y, obj_playtut);
    } else if (k == 1) {
        rt::instance_create(rt::room_width() / 2.0, 0, obj_Crate);
    } else if (k == 0) {
        const Player* p = rt::first<Player>();
        if (!p) return;  // no more enemies until the room restarts
        if (rt::le(p->y, 55)) {
            alarm[0] = 30;  // the player is up at the top: look again soon
            return;
        }
        release_enemy();
        // Set again even when release_enemy sent nothing, so the rules are tried anew each time.
        alarm[0] = 90;
    }
}

// Sends one enemy or none for each run of the alarm, judged by the crate count and the number of
// enemies alive.
void TutorialDirector::release_enemy() {
    const double Z = obj_Zombie, F = obj_Flyer, T = obj_Fattie;
    const int n = rt::instance_number(obj_enemy);
    const double c = crates();
    if (rt::eq(goal_reached(), 1)) {
        // After the goal up to 7 living enemies leave room for one more, with a chance of 4 in 5.
        // Repeating Z in the list is what weights the choice: five parts Z to one part T.
        if (n <= 7 && rt::lt(rt::random(5), 4)) enemy_at_top(rt::choose({Z, Z, Z, Z, Z, T}));
        return;
    }
    // The room for enemies grows with the crates: 1 crate allows none, 2 crates need an empty
    // field, and 3 crates allow another while at most one is alive.
    if (!rt::lt(n, c - 1)) return;
    if (rt::lt(c, 5)) {
        if (rt::gt(enemymax, 0)) {
            enemy_at_top(Z);
            enemymax -= 1;
        }
        return;
    }
    // From 5 crates on this tighter limit decides: 5 crates need an empty field, 8 crates allow
    // another while at most 3 are alive.
    if (!rt::lt(n, c - 4)) return;
    // Above 7 crates a failed first roll falls through to a second one, so an enemy comes in 24 of
    // 25 cases, and F is possible only through that second roll.
    if (rt::gt(c, 7) && rt::lt(rt::random(5), 4)) {
        enemy_at_top(rt::choose({Z, Z, Z, Z, Z, T}));
    } else if (rt::lt(rt::random(5), 4)) {
        enemy_at_top(rt::choose({Z, Z, Z, Z, Z, F, T}));
    }
}

// The flag is set here but not taken back if the count drops; the hints, the door and
// release_enemy all read it.
void TutorialDirector::on_step() {
    if (rt::ge(crates(), goal)) {
        if (UberCont* uc = rt::first<UberCont>()) uc->tutorial = 1;
    }
}

// Besides drawing, this carries the whole course of a death: with no player left it empties the
// enemies' health, counts Draws and asks for the restart.
void TutorialDirector::on_draw() {
    const double c = crates();
    const double cx = rt::room_width() / 2.0;
    // Once completed it stays so: the step that closes the completion box leaves no box and no
    // player, and a restart asked for then would cancel the way back to the main menu.
    if (rt::instance_exists(obj_TutWin)) completed = 1;
    bool restart_ready = false;
    if (rt::instance_exists(obj_Player) || rt::instance_exists(obj_VersusMode) ||
        rt::instance_exists(obj_KatanaMode) || rt::eq(completed, 1)) {
        draw_set_text(fnt_large, rt::fa_center, rt::fa_middle);
        rt::draw_set_colour(rt::c_black);
        draw_text_shadow(cx, 22, rt::string(c), 2, 0.4);
        draw_reset_text();
    } else {
        // The player has died: every enemy falls away, then the room starts again.
        rt::with<enemy>([](enemy& e) { e.my_health = 0; });
        // The automatic restart waits until no ZCorpse is left, and submit keeps later Draws from
        // asking for it again.
        if (rt::eq(submit, 0) && !rt::instance_exists(obj_ZCorpse)) {
            submit = 1;
            rt::room_restart();
        }
        gameover += 1;
        // The wait is as many Draws as this text has characters: with 4 crates it has 19, so the
        // key works from the 20th Draw on.
        const double wait = rt::string_length("GAME OVER#crates: " + rt::string(c));
        restart_ready = rt::gt(gameover, wait);
        if (restart_ready && rt::truthy(dp_button_check(0, 5))) rt::room_restart();
    }
    draw_set_text(fnt_small, rt::fa_center, rt::fa_middle);
    rt::draw_set_colour(rt::c_black);
    draw_text_shadow(cx, 80,
                     tutorial_hint(goal_reached(), c, angry, enemymax,
                                   rt::instance_number(obj_enemy)),
                     1, 0.4);
    if (restart_ready) draw_text_shadow(cx, 96, restart_hint, 1, 0.4);
    draw_reset_text();
    draw_shadows();
}

// Redraws each figure's current frame in black, one pixel right and down. Players and enemies pass
// right as the horizontal scale, so a negative value mirrors the shadow; crates and shots use 1.
void TutorialDirector::draw_shadows() {
    const auto shadow = [](const rt::Instance& i, double xscale) {
        rt::draw_sprite_ext(i.sprite_index, i.image_index, i.x + 1, i.y + 1, xscale, 1, 0,
                            rt::c_black, 0.4);
    };
    for (rt::Instance* i : rt::instances_of(obj_Player)) {
        shadow(*i, static_cast<Player*>(i)->right);
    }
    for (rt::Instance* i : rt::instances_of(obj_enemy)) shadow(*i, static_cast<enemy*>(i)->right);
    for (const int obj : {obj_Crate, obj_Bullet, obj_ShotBullet, obj_Rocket}) {
        for (rt::Instance* i : rt::instances_of(obj)) shadow(*i, 1);
    }
}

void TutDoor::on_create() {
    // Stops the animation, so that the frame changes only when on_step opens the door.
    image_speed = 0;
    blink = 0;
}

void TutDoor::on_step() {
    if (rt::eq(goal_reached(), 1)) image_index = 1;
    if (rt::eq(image_index, 1)) {
        blink += 0.2;
        // blink counts in radians and dsin takes degrees. At 0.2 a step the sine stays positive
        // for about 16 steps, then the door is hidden for about as many.
        visible = rt::dsin(blink * 180 / std::numbers::pi) > 0;  // a hidden door still collides
    }
}

// The box has to appear together with the player's removal: the director's next Draw sees it and
// sets completed, and without it the missing player would count as a death.
void TutDoor::collide_player(Player&) {
    if (!rt::eq(goal_reached(), 1)) return;
    rt::instance_create(x, y, obj_TutWin);
    rt::instance_destroy(obj_Player);
}

void TutWin::on_draw() {
    mytext = "TUTORIAL COMPLETE#CONGRATULATIONS!";
    subtext = "You are now ready for the game!";
    draw_bands(false);
    const double cx = rt::room_width() / 2.0, cy = rt::room_height() / 2.0;
    draw_set_color_alpha(rt::c_white, 1);
    draw_set_text(fnt_large, rt::fa_center, rt::fa_middle);
    // Only the first gameover characters are drawn, so the headline types itself out as that count
    // grows, while the line below appears whole.
    draw_text_shadow(cx, cy, rt::string_copy(mytext, 1, static_cast<int>(gameover)), 2);
    draw_reset_text();
    draw_set_text(fnt_small, rt::fa_center, rt::fa_middle);
    draw_text_shadow(cx, cy + 26, subtext, 1);
    draw_reset_text();
}

void playtut::on_room_end() {
    // It outlives the room only when the attempt reached the checkpoint.
    if (rt::instance_exists(obj_BackCont) && rt::lt(crates(), checkpoint)) instance_destroy();
}

void playtut::on_room_start() {
    // A marker left from an earlier visit would make a tutorial started from the menu begin at 3
    // crates.
    if (rt::room() == rm_menu) instance_destroy();
}

void GotoLevelselect::on_create() {
    charge = 1;
}

void GotoLevelselect::on_step() {
    if (rt::room() == rm_menu) charge -= 1;
}

// The collision is tied to obj_Player, so TutDoor gets no other object there. Without the
// persistent flag the playtut marker would be lost at the restart it is meant to outlive.
void tutorial_register() {
    rt::object_register<TutorialDirector>(
        {.index = obj_TutSpawner, .name = "TutSpawner", .depth = 1});
    rt::object_register<TutDoor>({.index = obj_TutDoor, .name = "TutDoor", .sprite = spr_tutdoor})
        .collision(obj_Player, &TutDoor::collide_player);
    rt::object_register<TutWin>(
        {.index = obj_TutWin, .name = "TutWin", .parent = obj_gameend, .depth = -100});
    rt::object_register<playtut>(
        {.index = obj_playtut, .name = "playtut", .visible = false, .persistent = true});
    rt::object_register<GotoLevelselect>(
        {.index = obj_GotoLevelselect, .name = "GotoLevelselect", .visible = false});
}
