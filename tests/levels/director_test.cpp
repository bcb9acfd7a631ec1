// The level director and the run record in the shipped level rooms: the wave schedule of each
// mode, what stops the waves, the game-over sequence and the new best, the view shake and the
// room countdown.
#include "levels/director.h"

#include <map>
#include <set>

#include "game/markers.h"
#include "game/player_respawn.h"
#include "levels/boxes.h"
#include "levels/enemies.h"
#include "levels/room_objects.h"
#include "levels_fixture.h"
#include "runtime/strings.h"

namespace levelstest {
namespace {

struct WaveCase {
    double mode;
    int room;
    double interval;
    std::vector<double> list;  // the kinds a wave chooses among, in the order of choose's
                               // arguments
};

void PrintTo(const WaveCase& c, std::ostream* os) {
    *os << "mode " << c.mode << " in room " << c.room;
}

const int Z = obj_Zombie, F = obj_Flyer, T = obj_Fattie, R = obj_ZombieRow;

class WaveTest : public LevelWorld, public ::testing::WithParamInterface<WaveCase> {};

// The waves of a mode: the first 30 steps after the room starts, then one per interval, each
// one enemy of a kind from the mode's list, as often as the list names it.
TEST_P(WaveTest, FollowsTheModesTable) {
    const WaveCase& c = GetParam();
    enter(c.room, [&c](UberCont& u) { u.difficulty = c.mode; });
    Spawner* director = rt::first<Spawner>();
    ASSERT_NE(director, nullptr);
    constexpr int waves = 40;
    std::vector<long long> at;
    std::map<int, int> kinds;
    int newest = 0;
    for (const rt::Instance* i : rt::instances_of(rt::all)) newest = std::max(newest, i->id());
    for (long long now = 1; static_cast<int>(at.size()) < waves && now < 20000; ++now) {
        if (Player* p = rt::first<Player>()) p->shield = 10;
        step();
        // The director fired in this step when its alarm holds the interval again. Its enemy
        // is the first one made in the step: the director is older than every row, so its
        // alarm runs before any row releases a Zombie.
        const bool fired = rt::eq(director->alarm[0], c.interval);
        int wave_kind = -1;
        for (const rt::Instance* i : rt::instances_of(rt::all)) {
            const int o = i->object_index();
            if (i->id() > newest && wave_kind < 0 && (o == Z || o == F || o == T || o == R)) {
                wave_kind = o;
            }
        }
        for (const rt::Instance* i : rt::instances_of(rt::all)) newest = std::max(newest, i->id());
        if (fired) {
            ASSERT_GE(wave_kind, 0) << "a wave without an enemy at step " << now;
            at.push_back(now);
            kinds[wave_kind] += 1;
        }
        ASSERT_TRUE(rt::instance_exists(obj_Player));
    }
    ASSERT_EQ(static_cast<int>(at.size()), waves);
    EXPECT_EQ(at[0], 30) << "the first wave";
    for (size_t k = 1; k < at.size(); ++k) {
        ASSERT_EQ(at[k] - at[k - 1], c.interval) << "between waves " << k << " and " << k + 1;
    }
    // Only the listed kinds, and every one of them seen; the list is choose's in its order.
    std::set<int> listed(c.list.begin(), c.list.end());
    for (const auto& [kind, n] : kinds) EXPECT_TRUE(listed.count(kind)) << "kind " << kind;
    EXPECT_EQ(kinds.size(), listed.size());
    EXPECT_EQ(wave_row(c.mode).kinds, c.list);
    EXPECT_EQ(wave_row(c.mode).interval, c.interval);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WaveTest,
    ::testing::Values(WaveCase{0, rm_level0, 130, {Z, Z, Z, Z, Z, F, F}},
                      WaveCase{1, rm_level1, 100, {Z, Z, Z, Z, Z, F, F, T}},
                      WaveCase{2, rm_level2, 80, {Z, Z, Z, Z, Z, F, F, T, R}},
                      WaveCase{3, rm_level0, 50, {Z, Z, Z, Z, Z, F, F, F, T, T, R, R}},
                      WaveCase{4, rm_level1, 50, {Z, Z, Z, Z, Z, F, F, F, T, T, R, R}}));

struct StopCase {
    const char* name;
    double mode;
    bool player;  // a Player is left at the first wave
    bool versus;  // a versus marker exists
    bool katana;  // a katana marker exists
    bool waves;   // the waves go on
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class WaveStopTest : public LevelWorld, public ::testing::WithParamInterface<StopCase> {};

// With no Player (and no versus marker), with the katana marker, or in a mode without a table,
// the first alarm brings nothing and is not armed again, so no wave ever comes in this room.
TEST_P(WaveStopTest, StopsForGood) {
    const StopCase& c = GetParam();
    enter(rm_level0, [&c](UberCont& u) { u.difficulty = c.mode; });
    if (c.versus) rt::create<VersusMode>(0, 0);
    if (c.katana) rt::create<KatanaMode>(0, 0);
    if (!c.player) rt::instance_destroy(obj_Player);
    step(29);
    EXPECT_EQ(count(obj_enemy) + count<ZombieRow>(), 0);
    step(1);
    const int first = count(obj_enemy) + count<ZombieRow>();
    step(1);
    const double alarm = rt::first<Spawner>()->alarm[0];
    if (!c.player && !c.versus) {
        // A Player coming back later does not restart them.
        rt::create<Player>(130, 112);
    }
    step(300);
    const int later = count(obj_enemy) + count<ZombieRow>() + count(obj_ZCorpse);
    if (c.waves) {
        EXPECT_EQ(first, 1);
        EXPECT_GT(later, first);
    } else {
        EXPECT_EQ(first, 0);
        EXPECT_EQ(alarm, -1) << "not armed again";
        EXPECT_EQ(later, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaveStopTest,
    ::testing::Values(StopCase{"player", 2, true, false, false, true},
                      StopCase{"no_player", 2, false, false, false, false},
                      StopCase{"versus_without_players", 3, false, true, false, true},
                      StopCase{"katana", 2, true, false, true, false},
                      StopCase{"mode_outside_the_table", 7, true, false, false, false},
                      StopCase{"negative_mode", -1, true, false, false, false}));

struct BestCase {
    const char* name;
    double mode;
    bool online;
    double stored;    // the best of the level in the mode before the run
    double crates;    // the run's crates
    const char* key;  // the profile key written, "" for none
    double best_after;
    double unimportant;
};

void PrintTo(const BestCase& c, std::ostream* os) {
    *os << c.name;
}

class GameOverTest : public LevelWorld, public ::testing::WithParamInterface<BestCase> {};

// The game over of a run in level 1: once, after the unlock check (here granting the revolver
// by the crate total), with the game-over box and a strictly higher best written to the profile
// (offline only) and raised in the record.
TEST_P(GameOverTest, StoresAStrictlyHigherBest) {
    const BestCase& c = GetParam();
    enter(rm_level1, [&c](UberCont& u) {
        u.lastlevel = 1;
        u.difficulty = c.mode;
        u.crates = 10;
        u.gotchar.set(4, 1);
        u.best.set(1, c.mode == 2 ? c.stored : 7);
        u.bestS.set(1, c.mode == 3 ? c.stored : 7);
        u.bestA.set(1, c.mode == 4 ? c.stored : 7);
    });
    rt::field_set<BackCont>(&BackCont::crates, c.crates);
    respawn* pending = rt::create<respawn>(50, 50);
    ASSERT_NE(pending, nullptr);
    pending->alarm[0] = 500;
    g_dp_net_is_online = c.online;
    rt::instance_destroy(obj_Player);
    step(3);
    g_dp_net_is_online = false;

    EXPECT_EQ(count<respawn>(), 0) << "pending respawns are cancelled";
    const auto boxes = all<gameend>();
    ASSERT_EQ(boxes.size(), 2u) << "the sequence runs once";
    EXPECT_EQ(boxes[0]->object_index(), obj_UNLOCKtext) << "unlock boxes come first";
    EXPECT_EQ(boxes[0]->mytext, "NEW WEAPON!#REVOLVER");
    ASSERT_EQ(boxes[1]->object_index(), obj_GameOver);
    const Spawner* director = rt::first<Spawner>();
    EXPECT_EQ(director->dir, boxes[1]->id());
    EXPECT_EQ(director->submit, 1);
    EXPECT_TRUE(boxes[1]->visible);
    EXPECT_EQ(boxes[1]->unimportant, c.unimportant);
    EXPECT_EQ(boxes[1]->gameovertext.substr(0, 8), "CRATES: ");

    const double best = c.mode == 2   ? uc().best.get(1)
                        : c.mode == 3 ? uc().bestS.get(1)
                                      : uc().bestA.get(1);
    EXPECT_EQ(best, c.best_after);
    for (const char* key : {"best", "bestS", "bestA"}) {
        const bool written = std::string(c.key) == key;
        EXPECT_EQ(profile_read("level1", key), written ? rt::string(c.crates) : "") << key;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameOverTest,
    ::testing::Values(BestCase{"normal_new_best", 2, false, 7, 12, "best", 12, 0},
                      BestCase{"normal_equal_best", 2, false, 12, 12, "", 12, 1},
                      BestCase{"normal_below_best", 2, false, 12, 3, "", 12, 1},
                      BestCase{"sfmt_new_best", 3, false, 0, 1, "bestS", 1, 0},
                      BestCase{"ambush_new_best", 4, false, 5, 6, "bestA", 6, 0},
                      BestCase{"online_new_best", 2, true, 7, 9, "", 9, 0},
                      BestCase{"mode_without_best", 5, false, 7, 30, "", 7, 1}));

struct ShakeCase {
    double before;
    double after;
};

class ShakeTest : public LevelWorld, public ::testing::WithParamInterface<ShakeCase> {};

// One drawn frame: the shake is capped at 10, the view moves by at most half of it around
// (10, 10), and the shake falls by 0.5 (1.5 above 5), to 0 once it is no longer above 0.
TEST_P(ShakeTest, FallsEachFrame) {
    enter(rm_level2);
    rt::field_set<BackCont>(&BackCont::shake, GetParam().before);
    step();
    EXPECT_NEAR(rt::field<BackCont>(&BackCont::shake), GetParam().after, 1e-9);
    const double s = rt::min(10, rt::max(0, GetParam().before));
    EXPECT_LE(rt::abs(rt::view_xview[0] - 10), s / 2 + 0.5);
    EXPECT_LE(rt::abs(rt::view_yview[0] - 10), s / 2 + 0.5);
}

INSTANTIATE_TEST_SUITE_P(Values, ShakeTest,
                         ::testing::Values(ShakeCase{12, 8.5}, ShakeCase{10, 8.5},
                                           ShakeCase{5.5, 5}, ShakeCase{5, 4.5},
                                           ShakeCase{0.3, -0.2}, ShakeCase{-0.2, 0},
                                           ShakeCase{0, 0}));

// With a scroll marker the view follows the first Player vertically; without a Player it keeps
// its place.
TEST_F(LevelWorld, ViewFollowsThePlayerWithAScrollMarker) {
    enter(rm_level0);
    rt::create<ScrollMarker>(0, 0);
    Player* p = rt::first<Player>();
    p->y = 112;
    rt::field_set<BackCont>(&BackCont::shake, 0);
    step();
    EXPECT_EQ(rt::view_yview[0], rt::round(rt::first<Player>()->y - rt::view_hview[0] * 0.5));
    rt::instance_destroy(obj_Player);
    step();
    EXPECT_EQ(rt::view_yview[0], 10);
    EXPECT_EQ(rt::view_xview[0], 10);
}

// A countdown of 1 removes every Player at its first alarm, 50 steps on, and the run ends.
TEST_F(LevelWorld, TimerEndsTheRun) {
    enter(rm_level0);
    rt::create<Player>(60, 142);
    Timer* t = rt::create<Timer>(0, 0);
    t->time = 1;
    step(49);
    EXPECT_EQ(count<Player>(), 2);
    step();
    EXPECT_EQ(count<Player>(), 0);
    EXPECT_EQ(t->time, 0);
    step();
    EXPECT_EQ(t->alarm[0], -1) << "left unarmed";
    EXPECT_EQ(count<GameOver>(), 1);
}

// One-way platforms across the fire pit: the director takes them away when the room starts in
// the normal, SFMT and ambush modes; in the slower modes, and in a room without a director,
// they stay and hold players up (enemies take only walls for ground).
struct PlatformCase {
    double mode;
    bool director;
    bool held;
};

void PrintTo(const PlatformCase& c, std::ostream* os) {
    *os << "mode " << c.mode << (c.director ? "" : " without a director");
}

class PlatformTest : public LevelWorld, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(PlatformTest, StayOnlyInTheSlowerModesOrWithoutADirector) {
    const PlatformCase& c = GetParam();
    rt::Room room = shipped_room(rm_level0);
    std::erase_if(room.instances, [&c](const rt::RoomPlacement& i) {
        return i.object == "Player" || (!c.director && i.object == "Spawner");
    });
    // Placed before the director, as a room's objects are: its creation removes what exists.
    for (int x = 140; x >= 110; x -= 10) room.instances.insert(room.instances.begin(), {"OneWayPlatform", double(x), 150, ""});
    room.instances.push_back({"Player", 130, 140, ""});
    enter(room, [&c](UberCont& u) { u.difficulty = c.mode; });
    EXPECT_EQ(count(obj_OneWayPlatform), c.held ? 4 : 0);
    for (int i = 0; i < 40; ++i) {
        if (Player* p = rt::first<Player>()) p->shield = 10;
        step();
    }
    const Player* p = rt::first<Player>();
    EXPECT_EQ(p && p->bbox_bottom() == 149 && p->vspeed == 0, c.held);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlatformTest,
                         ::testing::Values(PlatformCase{2, true, false}, PlatformCase{4, true, false},
                                           PlatformCase{1, true, true}, PlatformCase{0, true, true},
                                           PlatformCase{2, false, true}));

}  // namespace
}  // namespace levelstest
