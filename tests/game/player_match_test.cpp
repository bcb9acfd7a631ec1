// A whole local versus match of two players, driven through the lock-step flow with scripted
// controls: the same seed and the same inputs must give the same match, frame by frame.
#include <cstdint>
#include <functional>

#include "game/fire.h"
#include "game/player_respawn.h"
#include "input/module.h"
#include "input/scheme.h"
#include "lockstep/flow.h"
#include "lockstep/player.h"
#include "lockstep/player_query.h"
#include "net/drivers.h"
#include "players_fixture.h"
#include "runtime/clock.h"

namespace playertest {
namespace {

constexpr int obj_test_host = 299;
constexpr int rm_lobby = 0;
constexpr int rm_arena = 1;

// The keys each slot holds in the frame being polled, by button id.
double g_keys[2][11];

// What one frame of the match looked like.
struct FrameRecord {
    double check = 0;
    std::vector<double> state;
    bool operator==(const FrameRecord&) const = default;
};

struct MatchLog {
    std::vector<FrameRecord> frames;
    double kills = 0, deaths = 0;
    int most_instances = 0;
};
MatchLog* g_log = nullptr;

void on_start() {
    rt::room_speed = g_dp_framerate * g_dp_frequency;
    for (int s = 0; s < 2; ++s) dp_skin.set(s, -1);
    bulhit = 10;
    g_conf_respawn = 1;
    rt::instance_create(0, 0, obj_VersusMode);
    rt::room_goto(rm_arena);
}

// After every played frame, on every machine alike: the weapons go round every 120 frames,
// and the frame's check value and the state of the game are written down.
void on_frame() {
    const int frame = static_cast<int>(g_dp_current_frame);
    if (frame % 120 == 60) {
        const double wep = 1 + (frame / 120) % 15;
        rt::with<Player>([&](Player& p) {
            p.wep = p.dp_index == 0 ? wep : 16 - wep;
            p.can_shoot = 1;
        });
    }
    FrameRecord r;
    r.check = g_dp_flow_currentSeed;
    for (rt::Instance* i : rt::instances_of(obj_Player)) {
        const auto* p = static_cast<const Player*>(i);
        for (double v : {p->dp_index, +p->x, +p->y, +p->vspeed, p->my_health, p->wep, p->mykills,
                         p->mydeaths, p->skin, p->gunimg}) {
            r.state.push_back(v);
        }
    }
    const int n = static_cast<int>(rt::instances_of(rt::all).size());
    r.state.push_back(n);
    g_log->most_instances = std::max(g_log->most_instances, n);
    g_log->frames.push_back(std::move(r));
}

class TestHost : public rt::Instance {
  public:
    void on_create() override {
        dp_game_handlers h;
        h.start = on_start;
        h.step = on_frame;
        dp_setup(h);
        dp_event_create(this);
    }
    void on_begin_step() override { dp_event_begin_step(); }
    void on_room_start() override { dp_event_room_start(); }
    void on_game_end() override { dp_event_game_end(); }
    void on_draw() override {}
};

// The scripted controls of a slot for a frame: walking phases, jumps, and Shoot held in
// bursts with gaps so that press weapons fire again.
void script(int frame, int slot) {
    double* k = g_keys[slot];
    for (int i = 0; i < 11; ++i) k[i] = 0;
    const std::uint32_t h = static_cast<std::uint32_t>(frame / 37) * 2654435761u + slot * 40503u;
    const int walk = (h >> 7) % 4;  // 0 still, 1 left, 2 right, 3 both
    k[dp_button_left] = walk == 1 || walk == 3;
    k[dp_button_right] = walk == 2 || walk == 3;
    k[dp_button_jump] = (frame + 11 * slot) % 29 < 6;
    k[dp_button_shoot] = (frame + 5 * slot) % 17 < 11;
}

class VersusMatch : public ::testing::Test {
  protected:
    void TearDown() override {
        dp_reset();
        rt::world_reset();
        rt::clock_use_virtual(false);
        rt::debug_set_sink(nullptr);
        g_log = nullptr;
    }

    static MatchLog play(std::int64_t seed, int frames) {
        MatchLog log;
        g_log = &log;
        rt::debug_set_sink([](std::string_view) {});
        rt::clock_use_virtual(true);
        rt::clock_reset();
        rt::world_reset();
        rt::objects_clear();
        rt::rooms_clear();
        rt::devices_reset();
        rt::draw_reset_state();
        rt::renderer_set_rasterize(false);
        rt::audio_reset();
        EXPECT_TRUE(rt::assets_load_graphics().empty());
        game_globals_reset();
        scrInitWeapons();
        scrCharInit();
        register_player_objects();
        rt::object_register<TestHost>(
            {.index = obj_test_host, .name = "TestHost", .persistent = true});
        // As the placement does: each figure its slot and the character set-up.
        rt::instance_code_register("slot0", [](rt::Instance& i) { i.alarm[7] = 1; });
        rt::instance_code_register("slot1", [](rt::Instance& i) {
            static_cast<Player&>(i).dp_index = 1;
            i.alarm[7] = 1;
        });

        rt::Room lobby;
        lobby.index = rm_lobby;
        lobby.name = "rm_lobby";
        lobby.instances = {{"TestHost", 0, 0, ""}, {"UberCont", 0, 0, ""}};
        rt::room_add(lobby);
        // An arena: two floors, two ledges and a pit in the middle of the lower floor.
        const std::vector<std::string> grid = {
            "#..................#", "#..................#", "#..................#",
            "#..................#", "#..................#", "#...####....####...#",
            "#..................#", "#..................#", "#.......####.......#",
            "#..................#", "########....########", "#..................#",
            "#..................#", "#..................#", "####################",
        };
        rt::Room arena = grid_room(rm_arena, "rm_arena", grid);
        arena.instances.push_back({"Player", 64, floor_y, "slot0"});
        arena.instances.push_back({"Player", 256, floor_y, "slot1"});
        rt::room_add(arena);
        std::string error;
        EXPECT_TRUE(rt::world_start(error)) << error;
        for (double id : {1.0, 2.0, 3.0, 4.0}) rt::first<UberCont>()->gotwep.set(id, 1);
        for (int c = 0; c <= 12; ++c) rt::first<UberCont>()->gotchar.set(c, 1);

        // The keys of the two local players are the script's, through input words.
        for (int s = 0; s < 2; ++s) {
            for (int b : {0, 1, 4, 7}) {
                dp_input_define(
                    "k" + std::to_string(s) + "_" + std::to_string(b),
                    [s, b](double, double, const dp_value&) { return dp_value(g_keys[s][b]); });
            }
        }
        EXPECT_TRUE(dp_host(-1));
        g_dp_player_list[1] = dp_player_create();
        g_dp_player_list[1]->uid = g_dp_local_uid;
        for (int s = 0; s < 2; ++s) {
            auto scheme = dp_scheme_create();
            for (int b : {0, 1, 4, 7}) {
                dp_scheme_set_button(scheme, b, "k" + std::to_string(s) + "_" + std::to_string(b));
            }
            EXPECT_TRUE(dp_player_set_scheme(s, scheme));
        }
        EXPECT_TRUE(dp_start());
        rt::random_set_seed(seed);
        for (int guard = 0; static_cast<int>(log.frames.size()) < frames && guard < 6 * frames;
             ++guard) {
            const int next = static_cast<int>(g_dp_current_frame) + 1;
            for (int s = 0; s < 2; ++s) script(next, s);
            rt::clock_step(rt::room_speed);
            rt::devices_latch();
            rt::world_step();
        }
        log.deaths = rt::first<UberCont>()->deaths;
        for (rt::Instance* i : rt::instances_of(obj_Player))
            log.kills += static_cast<Player*>(i)->mykills;
        g_log = nullptr;
        return log;
    }
};

TEST_F(VersusMatch, SameSeedAndInputsGiveTheSameMatchFrameByFrame) {
    const MatchLog a = play(123456, 2000);
    const MatchLog b = play(123456, 2000);
    ASSERT_EQ(a.frames.size(), 2000u);
    ASSERT_EQ(b.frames.size(), 2000u);
    for (std::size_t f = 0; f < a.frames.size(); ++f) {
        ASSERT_EQ(a.frames[f].check, b.frames[f].check) << "frame " << f;
        ASSERT_EQ(a.frames[f].state, b.frames[f].state) << "frame " << f;
    }
    // It was a match: both players were there, fought, died and came back.
    EXPECT_EQ(a.frames[10].state.size(), 21u);
    EXPECT_GT(a.deaths, 0);
    EXPECT_GT(a.kills, 0);
    EXPECT_GT(a.most_instances, 40);
    // And another seed plays another match.
    const MatchLog c = play(654321, 300);
    bool differs = false;
    for (std::size_t f = 0; f < c.frames.size(); ++f)
        differs = differs || !(c.frames[f] == a.frames[f]);
    EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace playertest
