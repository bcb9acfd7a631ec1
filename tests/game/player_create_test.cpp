// A Player's creation: its record, its character, the draws it makes, and what it leaves in
// the game record and the profile.
#include <map>

#include "game/effects.h"
#include "game/globals.h"
#include "runtime/ini.h"
#include "players_fixture.h"

namespace playertest {
namespace {

class TutSpawnerStandIn : public rt::Instance {};

class PlayerCreation : public PlayerWorld {
  protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        rt::object_register<TutSpawnerStandIn>({.index = obj_TutSpawner, .name = "TutSpawner"});
    }
    // A key of the profile as stored, "" when it is not there.
    static std::string stored(const std::string& section, const std::string& key) {
        rt::ini_open(g_game_save_ini);
        std::string v = rt::ini_read_string(section, key, "");
        rt::ini_close();
        return v;
    }
};

TEST_F(PlayerCreation, ANewPlayerHasItsFullRecord) {
    g_conf_startwep = 6;
    g_conf_nextwep_other = 3;
    enter();
    Player* p = rt::create<Player>(100, floor_y);
    EXPECT_EQ(p->dp_index, 0);
    EXPECT_TRUE(p->right == 1 || p->right == -1);
    EXPECT_EQ(p->mycol, 16777215);
    EXPECT_EQ(p->my_health, 4);
    EXPECT_EQ(p->my_health_max, 4);
    EXPECT_EQ(p->shield, 25);
    EXPECT_EQ(p->wep, 6);
    EXPECT_EQ(p->lastwep, 6);
    EXPECT_EQ(p->nextwep_in, 3);
    EXPECT_EQ(p->can_jump, 1);
    EXPECT_EQ(p->ground_t, 0);
    EXPECT_EQ(p->can_shoot, 1);
    EXPECT_EQ(p->image_speed, 0.2);
    EXPECT_EQ(p->wepnam[6], "bazooka");
    EXPECT_EQ(count<Smoke>(), 5);
    for (Smoke* s : all<Smoke>()) {
        EXPECT_GE(s->speed, 1);
        EXPECT_LT(s->speed, 2);
    }
    // It can jump in its first step.
    hold({dp_button_jump});
    step();
    EXPECT_LT(p->vspeed, 0);
}

TEST_F(PlayerCreation, EveryPlayerCostsSeventeenDraws) {
    enter();
    for (bool online : {false, true}) {
        g_dp_net_is_online = online;
        const std::uint64_t before = rt::random_draw_count();
        rt::create<Player>(100, floor_y);
        // facing, character, and five puffs of one draw of their own and two of motion
        EXPECT_EQ(rt::random_draw_count() - before, 17u) << "online " << online;
    }
}

TEST_F(PlayerCreation, CharacterRulesOffline) {
    struct Case {
        double char_, newchar;
        bool tutorial;
        double skin;  // 0: the character drawn
        double newchar_after;
    };
    const Case cases[] = {
        {3, 7, false, 3, 0},                        // the selected character wins over a new one
        {-1, 7, false, 7, 0},                       // a new character is worn once
        {-1, 0, false, 0, 0}, {-1, 0, true, 1, 0},  // the tutorial's figure
        {3, 0, true, 3, 0},                         // a selected character wins there too
    };
    for (const Case& c : cases) {
        SetUp();
        g_conf_startwep = 4;
        enter();
        if (c.tutorial) rt::instance_create(0, 0, obj_TutSpawner);
        uc().char_ = c.char_;
        uc().newchar = c.newchar;
        rt::random_set_seed(99);
        const double facing = rt::choose({1, -1});
        const double drawn = scrGenCharacter();
        rt::random_set_seed(99);
        Player* p = rt::create<Player>(100, floor_y);
        EXPECT_EQ(p->right, facing);
        EXPECT_EQ(p->skin, c.skin == 0 ? drawn : c.skin) << c.char_ << " " << c.newchar;
        EXPECT_EQ(uc().skin, p->skin);
        EXPECT_EQ(uc().newchar, c.newchar_after);
        EXPECT_EQ(p->sprite_index, static_cast<int>(p->idle[static_cast<int>(p->skin)]));
        EXPECT_EQ(p->wep, c.tutorial ? 0 : 4);
        TearDown();
    }
}

TEST_F(PlayerCreation, OfflinePlayersCountPlaysAndStoreThem) {
    enter();
    uc().lastlevel = 1;
    rt::create<Player>(100, floor_y);
    EXPECT_EQ(stored("level1", "plays"), "1");
    rt::create<Player>(120, floor_y);
    EXPECT_EQ(uc().plays.get(1), 2);
    EXPECT_EQ(stored("level1", "plays"), "2");
    // Online nothing is counted, in the record or the file.
    g_dp_net_is_online = true;
    rt::create<Player>(140, floor_y);
    EXPECT_EQ(uc().plays.get(1), 2);
    EXPECT_EQ(stored("level1", "plays"), "2");
}

TEST_F(PlayerCreation, ARoomPlacedPlayerMakesItsRunRecordAtRoomStart) {
    enter(standard_grid(), {{"Player", 120, floor_y, ""}});
    ASSERT_EQ(count<BackCont>(), 1);
    const BackCont* b = rt::first<BackCont>();
    EXPECT_EQ(b->x, 120);
    EXPECT_EQ(b->y, floor_y);
    EXPECT_EQ(b->crates, 0);
    EXPECT_EQ(b->shake, 0);
}

// Two machines of one online match create the same Players from different game records:
// one has a character selected and one just unlocked, the other neither, and they have
// unlocked different characters. Every choice and every draw must still agree.
struct MachineResult {
    std::vector<double> creation_skins;
    std::vector<double> final_skins;
    std::uint64_t draws = 0;
    double next_draw = 0;
    double newchar_after = 0;
};

class OnlineCreation : public PlayerWorld {
  protected:
    MachineResult run_machine(double char_, double newchar, std::initializer_list<int> unlocked) {
        SetUp();
        enter();
        g_dp_net_is_online = true;
        uc().char_ = char_;
        uc().newchar = newchar;
        uc().gotchar.clear();
        for (int c : unlocked) uc().gotchar.set(c, 1);
        rt::random_set_seed(4242);
        const std::uint64_t before = rt::random_draw_count();
        MachineResult r;
        std::vector<Player*> ps;
        for (int slot = 0; slot < 3; ++slot) {
            Player* p = rt::create<Player>(100 + 20 * slot, floor_y);
            p->dp_index = slot;
            r.creation_skins.push_back(p->skin);
            ps.push_back(p);
        }
        r.draws = rt::random_draw_count() - before;
        r.newchar_after = uc().newchar;
        TearDown();
        return r;
    }
};

TEST_F(OnlineCreation, DifferentLocalRecordsMakeTheSameDrawsAndChoices) {
    const MachineResult a = run_machine(3, 7, {1, 2, 3, 5, 7, 9, 11, 12});
    const MachineResult b = run_machine(-1, 0, {1, 2, 5});
    EXPECT_EQ(a.creation_skins, b.creation_skins);
    EXPECT_EQ(a.draws, b.draws);
    EXPECT_EQ(a.draws, 3u * 17u);
    // The record's new character waits for a Player of this machine's own.
    EXPECT_EQ(a.newchar_after, 7);
}

TEST_F(OnlineCreation, SetUpAfterwardsAgreesToo) {
    // The match's choices are shared (slot 0 chose 2; slots 1 and 2 none) and so are the
    // unlocks once the machines have exchanged them; the selection and the new character
    // still differ.
    auto run = [&](double char_, double newchar) {
        SetUp();
        enter();
        g_dp_net_is_online = true;
        uc().char_ = char_;
        uc().newchar = newchar;
        for (int c = 0; c <= 12; ++c) uc().gotchar.set(c, 1);
        dp_skin.clear();
        dp_skin.set(0, 2);
        dp_skin.set(1, -1);
        dp_skin.set(2, -1);
        rt::random_set_seed(777);
        std::vector<Player*> ps;
        for (int slot = 0; slot < 3; ++slot) {
            Player* p = rt::create<Player>(100 + 20 * slot, floor_y);
            p->dp_index = slot;
            ps.push_back(p);
        }
        for (Player* p : ps) p->alarm[7] = 1;
        const std::uint64_t before = rt::random_draw_count();
        step();
        MachineResult r;
        for (Player* p : ps) r.final_skins.push_back(p->skin);
        r.draws = rt::random_draw_count() - before;
        r.next_draw = rt::random(1);
        TearDown();
        return r;
    };
    const MachineResult a = run(2, 9);
    const MachineResult b = run(-1, 0);
    EXPECT_EQ(a.final_skins, b.final_skins);
    EXPECT_EQ(a.draws, b.draws);
    EXPECT_EQ(a.next_draw, b.next_draw);
    EXPECT_EQ(a.final_skins[0], 2);
    EXPECT_NE(a.final_skins[1], 2);
    EXPECT_NE(a.final_skins[2], 2);
    EXPECT_NE(a.final_skins[1], a.final_skins[2]);
}

}  // namespace
}  // namespace playertest
