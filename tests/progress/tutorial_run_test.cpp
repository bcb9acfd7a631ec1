// The tutorial played through in the real program. The whole program is built here and the bot
// that looks ahead (leaping the fire pit when the crate lies across it) plays it through the
// keyboard from the main menu's HowTo: the hints follow the crate count, a death past 3 crates
// starts the room again at 3, the door opens at 10 crates, and through it the completion box
// leads back to the main menu. The real program then plays the recorded keys headless, and its
// pictures of each of those moments must be the ones drawn here.
#include "game/player.h"
#include "levels/boxes.h"
#include "program_run.h"
#include "progress/tutorial.h"

namespace progresstest {
namespace {

class TutorialRun : public ProgramRun {
  protected:
    TutorialRun() {
        seer_.bot.leap_gaps = true;
        seer_.bot.fight = true;
        seer_.every = 20;  // a chosen jump is held long enough to climb onto a side ledge
        seer_.horizon = 80;
    }

    // One step with the bot's buttons, looked at awake before and after. While the player is
    // dead Restart is held too, for the last two steps of every 40: across a lock-step frame,
    // and only once the room lets it.
    void bot_step(std::set<int> held) {
        if (!rt::instance_exists(obj_Player) && steps_ % 40 >= 38) {
            held.insert(dp_button_restart);
        }
        refreeze();
        step(keys_of(held));
        thaw();
    }

    // The bot that looks ahead plays until `done` holds (looked at awake) or `limit` steps.
    template <class Done>
    void play_until(Done done, int limit) {
        const auto play = [this](const std::set<int>& held) { bot_step(held); };
        thaw();
        for (int i = 0; i < limit && !done(); ++i) seer_.step(now_++, play);
        refreeze();
    }

    // A plain bot heads for (x, y) until `done` holds (looked at awake) or `limit` steps.
    template <class Done>
    void head_for(double x, double y, Done done, int limit) {
        levelstest::Bot bot;
        bot.leap_gaps = true;  // it does not stop to fight: an enemy across the pit would hold it
        bot.weigh_jumps = true;  // along the step by the door, not down off it and back up
        bot.aim_at(x, y);
        thaw();
        for (int i = 0; i < limit && !done(); ++i) bot_step(bot.buttons(now_++));
        refreeze();
    }

    // Looked at awake.
    template <class F>
    auto awake(F f) {
        thaw();
        auto r = f();
        refreeze();
        return r;
    }
    std::string hint() {
        return awake([this] {
            const TutorialDirector* d = rt::first<TutorialDirector>();
            return d ? tutorial_hint(rt::first<UberCont>()->tutorial, crates(), d->angry,
                                     d->enemymax, rt::instance_number(obj_enemy))
                     : std::string("(no director)");
        });
    }
    double count() {
        return awake([this] { return crates(); });
    }

    levelstest::LookaheadBot seer_;
    long long now_ = 0;
};

TEST_F(TutorialRun, TheTutorialPlayedThroughInTheRealProgram) {
    // Play, Up twice to HowTo, Enter: the tutorial room.
    wait(10);
    tap("enter");
    wait(4);
    tap("up");
    wait(2);
    tap("up");
    wait(2);
    tap("enter");
    wait(40);
    ASSERT_EQ(rt::room(), rm_tutorial);
    EXPECT_EQ(hint(), "Arrow keys walk.#Get the crate.");
    keep_picture();

    const auto has = [this](double n) { return [this, n] { return rt::ge(crates(), n); }; };
    play_until(has(1), 3000);
    ASSERT_EQ(count(), 1) << "the bot did not get the first crate";
    wait(2);
    EXPECT_EQ(hint(), "Z/up jumps.#Hold to jump higher.");
    keep_picture();

    // Past the checkpoint, into the fire: the corpse stays in the pit, so Restart starts the
    // room again, at 3 crates.
    play_until(has(4), 20000);
    ASSERT_EQ(count(), 4) << "the bot did not get past the checkpoint";
    const auto dead = [] { return !rt::instance_exists(obj_Player); };
    head_for(130, 175, dead, 1000);
    ASSERT_TRUE(awake(dead)) << "the bot did not reach the fire";
    wait(60);
    hold("enter");
    const auto alive = [] { return rt::instance_exists(obj_Player); };
    for (int i = 0; i < 100 && !awake(alive); ++i) wait(1);
    wait(4);
    EXPECT_EQ(count(), 3) << "the checkpoint";
    keep_picture();

    // The door opens at 10 crates.
    play_until(has(10), 40000);
    ASSERT_EQ(count(), 10) << "the bot did not get 10 crates";
    wait(2);
    EXPECT_EQ(hint(), "Get to the door!");
    EXPECT_EQ(awake([] { return double(rt::first<TutDoor>()->image_index); }), 1);
    keep_picture();

    // Through the door: the completion box. (The plain bot does not fight, and enemies keep
    // coming: with this seed it dies on the way, the room starts again at 3 crates, and the
    // door, once open, stays open.) Enter does nothing while the box's text is still being
    // written out (it starts no room again either); once the box can be closed, Enter leads to
    // the main menu room, which in a match opens on its level select page.
    const auto through = [] { return rt::instance_exists(obj_TutWin); };
    head_for(222, 150, through, 3000);
    ASSERT_TRUE(awake(through)) << "the bot did not reach the door";
    const auto closable = [] {
        const gameend* box = rt::first<gameend>();
        return box && box->closable();
    };
    wait(20);
    hold("enter");
    wait(4);
    EXPECT_TRUE(awake(through)) << "the box closed early";
    for (int i = 0; i < 200 && !awake(closable); ++i) wait(1);
    ASSERT_TRUE(awake(closable));
    keep_picture();
    hold("enter");
    const auto menu = [] { return rt::room() == rm_menu; };
    for (int i = 0; i < 10 && !awake(menu); ++i) wait(1);
    ASSERT_TRUE(awake(menu)) << "the completion box did not lead to the main menu";
    wait(10);
    keep_picture();
    replay("tutorial");
}

}  // namespace
}  // namespace progresstest
