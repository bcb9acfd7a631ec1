// The end-of-run unlock rules, played through the level director's game over in the shipped
// level rooms: which rules fire for a run and a record, in what order their boxes come, what
// reaches the profile (each unlock, and offline the totals), and the count of unlocks.
#include "levels/unlocks.h"

#include <functional>

#include "bot.h"
#include "game/profile.h"
#include "game/progress_record.h"
#include "levels/boxes.h"
#include "levels/director.h"
#include "levels_fixture.h"
#include "runtime/strings.h"

namespace levelstest {
namespace {

struct UnlockCase {
    const char* name;
    double level, mode;
    double run;    // the run's crates
    double total;  // the lifetime crates, this run's included
    std::function<void(UberCont&)> record;  // the record before the run, beyond a fresh one
    std::vector<std::string> titles;        // the announcement boxes, in the order shown
    std::vector<std::string> keys;          // "section/key=value" found in the profile after
    double unlocks_after;
    bool online = false;
};

void PrintTo(const UnlockCase& c, std::ostream* os) {
    *os << c.name;
}

void nothing(UberCont&) {}
void all_weapons(UberCont& u) {
    for (int w = 1; w <= 15; ++w) u.gotwep.set(w, 1);
}
// Every weapon and every area: only the run's own rules are left to fire.
void all_weapons_and_areas(UberCont& u) {
    all_weapons(u);
    u.levelmax = 2;
}

// A text of each unlock box (its title or its subtext), in the order they were made.
std::vector<std::string> unlock_boxes(std::string gameend::*text) {
    std::vector<std::string> out;
    for (rt::Instance* i : rt::instances_of(obj_UNLOCKtext)) {
        out.push_back(static_cast<gameend*>(i)->*text);
    }
    return out;
}

class UnlockTest : public LevelWorld, public ::testing::WithParamInterface<UnlockCase> {
  protected:
    // Plays the case's game over and gives the titles of the unlock boxes, in the order they
    // are shown after the game-over box.
    std::vector<std::string> game_over(const UnlockCase& c) {
        enter(rm_level0 + static_cast<int>(c.level), [&c](UberCont& u) {
            u.lastlevel = c.level;
            u.difficulty = c.mode;
            u.crates = c.total;
            c.record(u);
            u.unlocks = unlock_count(u);
        });
        rt::field_set<BackCont>(&BackCont::crates, c.run);
        g_dp_net_is_online = c.online;
        rt::instance_destroy(obj_Player);
        step();
        g_dp_net_is_online = false;
        return unlock_boxes(&gameend::mytext);
    }
};

TEST_P(UnlockTest, GrantsSavesAndAnnouncesInOrder) {
    const UnlockCase& c = GetParam();
    EXPECT_EQ(game_over(c), c.titles);
    for (const std::string& k : c.keys) {
        const auto slash = k.find('/'), eq = k.find('=');
        EXPECT_EQ(profile_read(k.substr(0, slash), k.substr(slash + 1, eq - slash - 1)),
                  k.substr(eq + 1))
            << k;
    }
    EXPECT_EQ(uc().unlocks, c.unlocks_after);
    EXPECT_EQ(uc().unlocks, unlock_count(uc()));
    // Offline the totals are written with the run; online they are not.
    EXPECT_EQ(profile_read("general", "crates"), c.online ? "" : rt::string(c.total));
    EXPECT_EQ(profile_read("deaths", "8"), c.online ? "" : rt::string(uc().death.get(8)));

    // The boxes show one after another behind the game-over box, each with its own subtext.
    const auto boxes = all<gameend>();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back()->object_index(), obj_GameOver);
    EXPECT_TRUE(boxes.back()->visible);
    for (size_t i = 0; i + 1 < boxes.size(); ++i) EXPECT_FALSE(boxes[i]->visible);
}

const std::string SILO = "NEW AREA!#ROCKET SILO", TEMPLE = "NEW AREA!#MOON TEMPLE",
                  SFMT = "NEW MODE!#SFMT", AMBUSH = "NEW MODE!#AMBUSH",
                  OFFICIAL = "CONGRATULATIONS!#SFMT NOW OFFICIAL";
std::string chr(const char* n) {
    return std::string("NEW CHARACTER!#") + n;
}
std::string wep(const char* n) {
    return std::string("NEW WEAPON!#") + n;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, UnlockTest,
    ::testing::Values(
        UnlockCase{"first_ten", 0, 2, 10, 10, nothing, {SILO, wep("REVOLVER")},
                   {"general/levelmax=1", "weapon/4=true"}, 10},
        UnlockCase{"nine_is_not_enough", 0, 2, 9, 9, nothing, {}, {}, 8},
        UnlockCase{"a_hundred_on_the_yard", 0, 2, 100, 120, nothing,
                   {SILO, SFMT, chr("BILLY"), chr("CROCODILE"), wep("MINES"), wep("DISCGUN"),
                    wep("FLAMETHROWER"), wep("REVOLVER")},
                   {"general/levelmax=1", "level0/modemax=2", "char/3=true", "char/6=true",
                    "weapon/7=true", "weapon/9=true", "weapon/8=true", "weapon/4=true"},
                   16},
        UnlockCase{"silo_opens_the_temple", 1, 2, 10, 500,
                   [](UberCont& u) {
                       all_weapons(u);
                       u.levelmax = 1;
                   },
                   {TEMPLE}, {"general/levelmax=2"}, 18},
        UnlockCase{"temple_35_normal", 2, 2, 35, 35, all_weapons_and_areas,
                   {chr("PLKLUPU"), chr("ASTRONAUT")}, {"char/9=true", "char/7=true"}, 20},
        UnlockCase{"temple_20_normal", 2, 2, 20, 20, all_weapons_and_areas,
                   {chr("ASTRONAUT")}, {"char/7=true"}, 19},
        UnlockCase{"temple_35_ambush", 2, 4, 35, 35,
                   [](UberCont& u) {
                       all_weapons(u);
                       u.levelmax = 2;
                       u.modemax.set(2, 3);
                       u.official = 1;
                   },
                   {chr("NINJA"), chr("PLKLUPU"), chr("ASTRONAUT")},
                   {"char/11=true", "char/9=true", "char/7=true"}, 23},
        UnlockCase{"sfmt_20_opens_ambush", 1, 3, 20, 20,
                   [](UberCont& u) {
                       all_weapons(u);
                       u.levelmax = 2;
                       u.modemax.set(1, 2);
                       u.official = 1;
                   },
                   {AMBUSH}, {"level1/modemax=3"}, 20},
        UnlockCase{"sfmt_with_ambush_held", 1, 3, 20, 20,
                   [](UberCont& u) {
                       all_weapons(u);
                       u.levelmax = 2;
                       u.modemax.set(1, 3);
                       u.official = 1;
                   },
                   {}, {}, 20},
        UnlockCase{"laser_without_sfmt_is_not_official", 0, 2, 20, 400,
                   [](UberCont& u) {
                       all_weapons(u);
                       u.levelmax = 1;
                   },
                   {}, {}, 17},
        UnlockCase{"sfmt_with_the_laser_is_official_at_once", 0, 2, 40, 400,
                   [](UberCont& u) {
                       all_weapons(u);
                       u.levelmax = 1;
                       u.gotchar.set(6, 1);
                   },
                   {SFMT, OFFICIAL}, {"level0/modemax=2", "general/official=true"}, 19},
        UnlockCase{"online_saves_unlocks_not_totals", 0, 2, 10, 10, nothing,
                   {SILO, wep("REVOLVER")}, {"general/levelmax=1", "weapon/4=true"}, 10, true}));

TEST_F(LevelWorld, UnlockSubtextsAndTheNewestUnlocks) {
    enter(rm_level0, [](UberCont& u) { u.crates = 100; });
    rt::field_set<BackCont>(&BackCont::crates, 100);
    rt::instance_destroy(obj_Player);
    step();
    EXPECT_EQ(unlock_boxes(&gameend::subtext), (std::vector<std::string>{
                            "Give it a try!", "Play this when the kids are in bed.",
                            "Unlocked for scoring 100 on normal!",
                            "Unlocked for scoring 25 on this level!",
                            "These seem tricky to use, but yeah.", "We hereby sincerely apologize.",
                            "Burns enemies and your feet.",
                            "It's like the pistol, but not useless."}));
    EXPECT_EQ(uc().newwep, 4) << "the lowest threshold comes last";
    EXPECT_EQ(uc().newchar, 6);
}

TEST_F(LevelWorld, TheOtherSubtexts) {
    const struct {
        int level;
        double mode, run, levelmax, modemax;
        std::vector<std::string> subtexts;
    } cases[] = {
        {1, 2, 30, 1, 1, {"Give it a try!", "Unlocked for scoring 30 on this level!"}},
        {1, 3, 50, 2, 2,
         {"ambush: GAME OVER, 0 CRATES", "Unlocked for scoring 50 on SFMT!",
          "Unlocked for scoring 30 on this level!"}},
        {2, 4, 20, 2, 3,
         {"Unlocked for scoring 20 on Ambush!", "Unlocked for scoring 10 on this level!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        enter(rm_level0 + c.level, [&c](UberCont& u) {
            all_weapons(u);
            u.lastlevel = c.level;
            u.difficulty = c.mode;
            u.levelmax = c.levelmax;
            u.modemax.set(c.level, c.modemax);
            u.official = 1;
            u.crates = c.run;
        });
        rt::field_set<BackCont>(&BackCont::crates, c.run);
        rt::instance_destroy(obj_Player);
        step();
        EXPECT_EQ(unlock_boxes(&gameend::subtext), c.subtexts);
        TearDown();
        SetUp();
    }
}

TEST_F(LevelWorld, ASecondGameOverJudgesAgainAndHeldUnlocksDoNothing) {
    enter(rm_level0, [](UberCont& u) { u.crates = 10; });
    rt::field_set<BackCont>(&BackCont::crates, 10);
    rt::instance_destroy(obj_Player);
    step();
    EXPECT_EQ(count<UNLOCKtext>(), 2);
    EXPECT_EQ(uc().unlocks, 10);
    // The boxes closed, the level again: nothing new to grant.
    for (int i = 0; i < 400 && rt::instance_exists(obj_gameend); ++i) tap(dp_button_restart);
    step();
    ASSERT_EQ(rt::room(), rm_level0);
    ASSERT_EQ(count<Player>(), 1);
    rt::field_set<BackCont>(&BackCont::crates, 12);
    rt::instance_destroy(obj_Player);
    step();
    EXPECT_EQ(count<UNLOCKtext>(), 0);
    EXPECT_EQ(count<GameOver>(), 1);
    EXPECT_EQ(uc().unlocks, 10);
}

// A whole run on the construction yard, played by the bot: ten crates unlock the rocket silo,
// its box is shown after the game-over box and leads to the menu, and a later start of the
// program (a fresh game record read from the profile) still has it.
TEST_F(LevelWorld, TenCratesOnTheYardOpenTheSiloForGood) {
    enter(rm_level0, [](UberCont& u) { u.name = "Ann"; });
    Bot bot;
    long long now = 0;
    const auto play = [&] {
        release_all();
        for (int b : bot.buttons(now)) hold({b});
        step();
        ++now;
    };
    for (int i = 0; i < 6000 && crates() < 10; ++i) {
        if (Player* p = rt::first<Player>()) p->shield = 10;
        play();
    }
    ASSERT_GE(crates(), 10) << "the bot picked up ten crates";
    rt::instance_destroy(obj_Player);
    play();
    std::vector<std::string> shown;
    for (int i = 0; i < 600 && rt::instance_exists(obj_gameend); ++i) {
        for (gameend* b : all<gameend>()) {
            const std::string what = b->object_index() == obj_GameOver ? "GAME OVER" : b->mytext;
            if (b->visible && (shown.empty() || shown.back() != what)) shown.push_back(what);
        }
        play();
    }
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "GAME OVER");
    EXPECT_EQ(shown[1], "NEW AREA!#ROCKET SILO");
    EXPECT_EQ(uc().levelmax, 1);
    EXPECT_EQ(profile_read("general", "levelmax"), "1");
    EXPECT_EQ(profile_read("general", "crates"), rt::string(uc().crates));

    // The next start of the program reads it back.
    const double total = uc().crates;
    uc().scrUberCreate();
    EXPECT_EQ(uc().levelmax, 0);
    scrGameLoad();
    EXPECT_EQ(uc().levelmax, 1);
    EXPECT_EQ(uc().crates, total);
    EXPECT_EQ(uc().gotwep.get(4), 1) << "the revolver came with the tenth crate";
    EXPECT_EQ(uc().unlocks, 10);
}

// Two machines with different profiles, at the level of their progress records (until the
// sessions exist to join them over loopback): this machine (crate total 5, nothing unlocked)
// merges a peer's record that has everything, plays an online run of ten crates on the yard,
// and after the match holds only its own progress plus what it earned itself.
TEST_F(LevelWorld, AfterAnOnlineMatchTheProfileHoldsOnlyThisPlayersOwnProgress) {
    rt::ini_open(g_game_save_ini);
    rt::ini_write_string("profile", "name", "Ann");
    rt::ini_write_string("general", "crates", "5");
    rt::ini_write_string("level1", "best", "40");
    rt::ini_close();
    enter(rm_level0, [](UberCont&) { scrGameLoad(); });
    ASSERT_EQ(uc().crates, 5);

    // The peer's record: a large total, every area, mode, character and weapon, official.
    ProgressRecord peer;
    peer.crates = 900;
    peer.levelmax = 2;
    peer.official = 1;
    peer.modemax = {3, 3, 3};
    peer.best = {50, 70, 20};
    peer.char_bits = 0x3FFu;
    peer.weapon_bits = 0xFFFEu;
    g_dp_net_is_online = true;
    ASSERT_TRUE(dp_host(-1));
    ASSERT_TRUE(dp_start());
    g_dp_net_is_online = true;
    progress_record_merge(uc(), progress_record_of(uc()));  // its own, as every machine does
    progress_record_merge(uc(), peer);
    EXPECT_EQ(uc().levelmax, 2) << "the match is played with the union";
    EXPECT_EQ(uc().gotwep.get(14), 1);

    // The shared run: ten crates, every one counted on every machine.
    uc().crates += 10;
    rt::field_set<BackCont>(&BackCont::crates, 10);
    rt::instance_activate_all();
    rt::instance_destroy(obj_Player);
    Spawner* director = rt::first<Spawner>();
    ASSERT_NE(director, nullptr);
    scrUnlockCheck(*director);
    std::vector<std::string> titles;
    for (gameend* b : all<gameend>()) titles.push_back(b->mytext);
    // Judged by its own progress: the silo and the revolver (its own total is 15), nothing
    // that only the peer's record would have given.
    EXPECT_EQ(titles, (std::vector<std::string>{"NEW AREA!#ROCKET SILO", "NEW WEAPON!#REVOLVER"}));
    EXPECT_EQ(profile_read("general", "levelmax"), "1");
    EXPECT_EQ(profile_read("weapon", "4"), "true");
    EXPECT_EQ(profile_read("weapon", "14"), "");
    EXPECT_EQ(profile_read("general", "official"), "");
    EXPECT_EQ(profile_read("general", "crates"), "5") << "online totals are not this player's";

    // The match is over: the record is the profile's again.
    dp_reset();
    g_dp_net_is_online = false;
    step();
    EXPECT_EQ(uc().levelmax, 1);
    EXPECT_EQ(uc().gotwep.get(4), 1);
    EXPECT_EQ(uc().gotwep.get(14), 0);
    EXPECT_EQ(uc().best.get(1), 40);
    EXPECT_EQ(uc().crates, 5);
    EXPECT_EQ(uc().official, 0);
    EXPECT_EQ(uc().unlocks, 10);
}

}  // namespace
}  // namespace levelstest
