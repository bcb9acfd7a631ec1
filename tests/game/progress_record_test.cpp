// The progress record peers exchange at an online match start: its bytes, a round trip, the
// merge that never lowers, records that are short or out of range, and the player's own
// progress coming back from the profile when the online match is over.
#include "game/progress_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/callbacks.h"
#include "game/profile.h"
#include "game_fixture.h"
#include "lockstep/flow.h"
#include "runtime/buffer.h"

namespace {

using gametest::GameWorld;

class ProgressExchange : public GameWorld {
  protected:
    void SetUp() override {
        GameWorld::SetUp();
        start_named("Ann");
    }
    void TearDown() override {
        g_dp_net_is_online = false;
        GameWorld::TearDown();
    }
    // The bytes of a record written from the game record.
    static std::vector<std::uint8_t> bytes_of(const UberCont& c) {
        const int b = rt::buffer_create(64, rt::buffer_grow, 1);
        progress_record_write(b, progress_record_of(c));
        std::vector<std::uint8_t> out;
        const int n = rt::buffer_tell(b);
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(rt::buffer_read(b, rt::buffer_u8)));
        rt::buffer_delete(b);
        return out;
    }
    // Reads a record from these bytes, as a received message would hold them.
    static std::optional<ProgressRecord> read_bytes(const std::vector<std::uint8_t>& bytes) {
        const int b = rt::buffer_create(static_cast<int>(bytes.size()) + 1, rt::buffer_grow, 1);
        for (std::uint8_t v : bytes) rt::buffer_write(b, rt::buffer_u8, v);
        rt::buffer_seek(b, rt::buffer_seek_start, 0);
        auto r = progress_record_read(b, static_cast<double>(bytes.size()));
        rt::buffer_delete(b);
        return r;
    }
    static void put32(std::vector<std::uint8_t>& b, int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

TEST_F(ProgressExchange, AFreshProfilesRecord) {
    std::vector<std::uint8_t> want(53, 0);
    want[6] = want[19] = want[32] = 1;  // one mode on each level
    put32(want, 45, 7);                 // characters 1, 2 and 5
    put32(want, 49, 2126);              // weapons 1, 2, 3, 6 and 11
    EXPECT_EQ(bytes_of(*controller()), want);
}

TEST_F(ProgressExchange, ARecordReadsBackAsWritten) {
    UberCont& c = *controller();
    c.crates = 3000000000.0;
    c.levelmax = 2;
    c.official = 1;
    c.modemax = {3, 2, 1};
    c.best.set(0, 12);
    c.bestS.set(1, 34);
    c.bestA.set(2, 4000000000.0);
    c.gotchar.set(11, 1);
    c.gotwep.set(14, 1);
    c.gotwep.set(15, 1);
    const std::vector<std::uint8_t> bytes = bytes_of(c);
    ASSERT_EQ(bytes.size(), 53u);
    const std::optional<ProgressRecord> r = read_bytes(bytes);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->crates, 3000000000.0);
    EXPECT_EQ(r->levelmax, 2);
    EXPECT_EQ(r->official, 1);
    EXPECT_EQ(r->modemax, (std::array<double, 3>{3, 2, 1}));
    EXPECT_EQ(r->best[0], 12);
    EXPECT_EQ(r->bestS[1], 34);
    EXPECT_EQ(r->bestA[2], 4000000000.0);
    EXPECT_EQ(r->char_bits, 7u | (1u << 9));           // character 11 is the tenth
    EXPECT_EQ(r->weapon_bits, 2126u | (1u << 14) | (1u << 15));
}

TEST_F(ProgressExchange, ShortAndOutOfRangeRecords) {
    std::vector<std::uint8_t> fresh = bytes_of(*controller());
    for (size_t n : {0u, 1u, 45u, 52u}) {
        SCOPED_TRACE(n);
        lines.clear();
        EXPECT_FALSE(read_bytes(std::vector<std::uint8_t>(fresh.begin(), fresh.begin() + n)));
        EXPECT_TRUE(saw("progress record"));
    }
    std::vector<std::uint8_t> wild = fresh;
    wild[4] = 9;     // levelmax
    wild[6] = 0;     // level 0's modes
    wild[19] = 200;  // level 1's modes
    wild[32] = 3;
    lines.clear();
    const std::optional<ProgressRecord> r = read_bytes(wild);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->levelmax, 2);
    EXPECT_EQ(r->modemax, (std::array<double, 3>{1, 3, 3}));
    EXPECT_TRUE(saw("clamped"));
}

TEST_F(ProgressExchange, AMergeTakesTheLargerAndTheUnionAndNeverLowers) {
    UberCont& c = *controller();
    c.crates = 50;
    c.best.set(1, 40);
    c.bestS.set(0, 9);
    c.modemax.set(2, 3);
    c.official = 1;
    c.gotwep.set(4, 1);
    const ProgressRecord mine = progress_record_of(c);

    ProgressRecord peer;
    peer.crates = 20;
    peer.levelmax = 1;
    peer.best = {0, 70, 0};
    peer.bestS = {3, 0, 0};
    peer.modemax = {2, 1, 1};
    peer.official = 0;
    peer.char_bits = 1u << 9;  // character 11
    peer.weapon_bits = 1u << 14;
    progress_record_merge(c, peer);
    EXPECT_EQ(c.crates, 50);
    EXPECT_EQ(c.levelmax, 1);
    EXPECT_EQ(c.best.get(1), 70);
    EXPECT_EQ(c.bestS.get(0), 9);
    EXPECT_EQ(c.modemax.get(0), 2);
    EXPECT_EQ(c.modemax.get(2), 3);
    EXPECT_EQ(c.official, 1);
    EXPECT_EQ(c.gotchar.get(11), 1);
    EXPECT_EQ(c.gotchar.get(1), 1) << "a clear bit leaves the flag";
    EXPECT_EQ(c.gotwep.get(14), 1);
    EXPECT_EQ(c.gotwep.get(4), 1);
    EXPECT_EQ(c.unlocks, unlock_count(c));

    // Nothing merged reached the profile; the player's own progress is kept aside.
    EXPECT_EQ(read("profile.ini"), "[profile]\r\nname=\"Ann\"\r\n");
    const std::optional<ProgressRecord> own = progress_own();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->best[1], 40);
    EXPECT_EQ(own->levelmax, 0);
    EXPECT_FALSE(own->has_weapon(14));
    EXPECT_EQ(own->weapon_bits, mine.weapon_bits);

    // An empty record and this machine's own change nothing.
    const ProgressRecord merged = progress_record_of(c);
    ProgressRecord empty;
    empty.modemax = {1, 1, 1};
    empty.char_bits = empty.weapon_bits = 0;
    progress_record_merge(c, empty);
    progress_record_merge(c, merged);
    const ProgressRecord again = progress_record_of(c);
    EXPECT_EQ(again.crates, merged.crates);
    EXPECT_EQ(again.best, merged.best);
    EXPECT_EQ(again.char_bits, merged.char_bits);
    EXPECT_EQ(again.weapon_bits, merged.weapon_bits);
}

TEST_F(ProgressExchange, WhenTheOnlineMatchIsOverTheRecordIsTheProfilesAgain) {
    write("profile.ini",
          "[profile]\r\nname=\"Ann\"\r\nchar=\"2\"\r\n[general]\r\ncrates=\"50\"\r\n"
          "[level1]\r\nbest=\"40\"\r\n");
    rt::world_reset();
    start();
    UberCont& c = *controller();
    c.mins = 3;  // minutes played since the start: the player's own
    ProgressRecord peer;
    peer.crates = 900;
    peer.levelmax = 2;
    peer.best = {0, 70, 0};
    peer.weapon_bits = 0xFFFEu;

    // Online and playing: the merged record stays while the match runs.
    g_dp_net_is_online = true;
    ASSERT_TRUE(dp_host(-1));
    ASSERT_TRUE(dp_start());
    g_dp_net_is_online = true;
    progress_record_merge(c, peer);
    c.crates += 4;  // pick-ups of the match, every player's
    step(5);
    EXPECT_EQ(c.best.get(1), 70);
    EXPECT_EQ(c.crates, 904);
    ASSERT_TRUE(progress_own());
    EXPECT_EQ(progress_own()->crates, 54);

    // The match is over: the profile's own values come back; the minutes stay.
    dp_reset();
    g_dp_net_is_online = false;
    step();
    EXPECT_FALSE(progress_own());
    EXPECT_EQ(c.best.get(1), 40);
    EXPECT_EQ(c.crates, 50);
    EXPECT_EQ(c.levelmax, 0);
    EXPECT_EQ(c.gotwep.get(14), 0);
    EXPECT_EQ(c.char_, 2);
    EXPECT_EQ(c.mins, 3);
    EXPECT_EQ(c.unlocks, 8);
    EXPECT_TRUE(saw("this player's own"));
}

TEST_F(ProgressExchange, AnOnlineMatchStartForgetsThePendingNewestUnlocks) {
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online);
        UberCont& c = *controller();
        c.newwep = 9;
        c.newchar = 7;
        ASSERT_TRUE(dp_host(-1));
        g_dp_net_is_online = online;
        dp_handle_start();
        EXPECT_EQ(c.newwep, online ? 0 : 9);
        EXPECT_EQ(c.newchar, online ? 0 : 7);
        g_dp_net_is_online = false;
        dp_reset();
    }
}

}  // namespace
