// The message catalogue's byte forms and the reader that holds every field to the bytes a
// message really has.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "lockstep/queries.h"
#include "net/admission.h"
#include "net/net_fixture.h"
#include "net/protocol.h"
#include "net/trip_time.h"

namespace nettest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the message layer inside one process, on the byte level where it can. Writers fill the
// shared g_dp_out, and a reader or a plain byte comparison then looks at what they left there, so
// each message must be looked at before the next one is written. The later tests set up slots,
// links and globals through the fixture and call the admission and trip-time functions on them, or
// hand raw bytes to a link as if they had arrived.
class Protocol : public NetMachine {
  protected:
    // A reader over the message a writer just left in g_dp_out.
    static dp_msg_reader from_start() {
        // A writer leaves the position just behind its last byte, so the position is the message's
        // length. It has to be taken before the seek back to 0, which loses it.
        const int size = rt::buffer_tell(g_dp_out);
        rt::buffer_seek(g_dp_out, rt::buffer_seek_start, 0);
        return dp_msg_reader(g_dp_out, size);
    }
};

TEST_F(Protocol, WritersComposeTheCatalogueBytes) {
    // Hosting seats this machine in slot 0 with uid 1. The update case below depends on that: slot
    // 0, then the uid as 1, 0, 0, 0, then the alias and its closing 0.
    ASSERT_TRUE(dp_host(-1));
    g_dp_player_list[0]->alias = "Al";
    // Payload for the buffer case: its length 2 goes out as four bytes, then the bytes 9 and 8
    // themselves.
    const int b = rt::buffer_create(8);
    rt::buffer_write(b, rt::buffer_u8, 9);
    rt::buffer_write(b, rt::buffer_u8, 8);
    struct Case {
        const char* name;
        std::function<void()> write;
        Bytes bytes;
    };
    // Numbers go low byte first and strings end in a 0 byte. In the announce case 258 is 2 + 1 *
    // 256, hence 2, 1, 0, 0. A negative value keeps its two's complement form in the width of its
    // field: -1 is four bytes of 255 in the trigger, but a single 255 as the slot of a chat.
    const std::vector<Case> cases = {
        {"occupy", [] { dp_net_packet__slot_occupy(g_dp_out, 3); }, {200, 3}},
        {"release", [] { dp_net_packet__slot_release(g_dp_out, 1); }, {201, 1}},
        {"update", [] { dp_net_packet__slot_update(g_dp_out, 0); },
         {202, 0, 1, 0, 0, 0, 'A', 'l', 0}},
        {"count", [] { dp_net_packet__slot_count(g_dp_out, 4); }, {203, 4}},
        {"alias", [] { dp_net_packet__slot_alias(g_dp_out, 2, "Bo"); }, {204, 2, 'B', 'o', 0}},
        {"probe reply", [] { dp_net_packet__probe_reply(g_dp_out, 1, 4); }, {209, 1, 4}},
        {"announce", [] { dp_net_packet__peer_announce(g_dp_out, 3, "1.2", 258, "C", true); },
         {210, 3, 0, 0, 0, '1', '.', '2', 0, 2, 1, 0, 0, 'C', 0, 1}},
        {"trigger", [] { dp_net_packet__rtt_trigger(g_dp_out, -1); }, {215, 255, 255, 255, 255}},
        {"error", [] { dp_net_packet__error(g_dp_out, 234); }, {229, 234}},
        {"auth ok", [] { dp_net_packet__auth_ok(g_dp_out, 1, 2); }, {241, 1, 0, 0, 0, 2, 0, 0, 0}},
        {"leaving", [] { dp_net_packet__leaving(g_dp_out, 57); }, {244, 57, 0, 0, 0}},
        {"start", [] { dp_net_packet__start(g_dp_out, 60, 5); }, {251, 60, 0, 0, 0, 5, 0, 0, 0}},
        {"delay", [] { dp_net_packet__delay_change_write(g_dp_out, 0); }, {252, 0}},
        {"empty chat", [] { dp_net_packet__chat(g_dp_out, 0, ""); }, {253, 0, 0}},
        {"chat without slot", [] { dp_net_packet__chat(g_dp_out, -1, "hi"); },
         {253, 255, 'h', 'i', 0}},
        {"buffer", [b] { dp_net_packet__buffer(g_dp_out, 1, b, 2); }, {254, 1, 2, 0, 0, 0, 9, 8}},
        {"start request", [] { dp_net_packet__code(g_dp_out, msg_start_request); }, {250}},
    };
    for (const Case& c : cases) {
        // These four bytes are in no expected list, so a writer that appended to the buffer
        // instead of starting the message over would fail its case.
        rt::buffer_write(g_dp_out, rt::buffer_u32, 0xdeadbeef);  // whatever came before
        c.write();
        EXPECT_EQ(out_bytes(), c.bytes) << c.name;
    }
    rt::buffer_delete(b);
}

TEST_F(Protocol, AuthCarriesTheGameAndAnEmptyAliasForAProbe) {
    g_dp_net_password = "pw";
    g_dp_player_local_alias = "Me";
    dp_net_packet__auth(g_dp_out);
    dp_msg_reader in = from_start();
    // The type byte is taken off first: dp_net_packet__auth_read starts with the field after it.
    EXPECT_EQ(in.u8(), msg_auth);
    dp_auth_request r;
    ASSERT_TRUE(dp_net_packet__auth_read(in, r));
    EXPECT_EQ(r.game, g_dp_game_name);
    EXPECT_EQ(r.version, 1294);
    EXPECT_EQ(r.password, "pw");
    EXPECT_EQ(r.uid, -1);  // no uid yet
    EXPECT_EQ(r.alias, "Me");

    // The local alias is still "Me" here, and r still holds it from the first read. An empty alias
    // therefore shows both that the probe leaves it out and that the read overwrites the old
    // value.
    dp_net_packet__auth(g_dp_out, dp_auth_uid_probe);
    dp_msg_reader probe = from_start();
    probe.u8();
    ASSERT_TRUE(dp_net_packet__auth_read(probe, r));
    EXPECT_EQ(r.uid, -2);
    EXPECT_EQ(r.alias, "");
}

TEST_F(Protocol, ReaderNeverReadsPastTheMessage) {
    // The buffer holds more than the message: the reader stops at the message's end.
    const int b = rt::buffer_create(32);
    // Three stretches: 7 and "ab" with its 0 fill bytes 0 to 3, the number 1, 2, 3, 4 fills bytes
    // 4 to 7, and 'c', 'd' end the data with no 0 behind them.
    const Bytes bytes = {7, 'a', 'b', 0, 1, 2, 3, 4, 'c', 'd'};
    rt::buffer_write_bytes(b, bytes.data(), static_cast<int>(bytes.size()));
    rt::buffer_seek(b, rt::buffer_seek_start, 0);
    {
        // The byte and the string use up all 4 bytes. The next byte in the buffer is a 1, so the 0
        // read below cannot have come from the buffer.
        dp_msg_reader in(b, 4);
        EXPECT_EQ(in.u8(), 7);
        EXPECT_EQ(in.string(), "ab");
        EXPECT_TRUE(in.ok());
        EXPECT_EQ(in.u8(), 0);  // past the end: 0, and the reader has failed
        EXPECT_FALSE(in.ok());
        EXPECT_EQ(in.left(), 0);
    }
    // A reader starts at the buffer's current position, here byte 4. The number takes four bytes
    // and leaves 'c' and 'd'; without a closing 0 the string comes back empty, not as a partial
    // "cd".
    rt::buffer_seek(b, rt::buffer_seek_start, 4);
    {
        dp_msg_reader in(b, 10);
        EXPECT_EQ(in.u32(), 0x04030201);
        EXPECT_EQ(in.string(), "");  // no 0 byte before the end
        EXPECT_FALSE(in.ok());
    }
    rt::buffer_seek(b, rt::buffer_seek_start, 0);
    {
        // A number needs four bytes and only three are allowed: the result is 0, not a value made
        // of the bytes at hand. The failure lasts, so the single byte asked for next is 0 as well,
        // although the buffer starts with 7.
        dp_msg_reader in(b, 3);
        EXPECT_EQ(in.s32(), 0);
        EXPECT_FALSE(in.ok());
        EXPECT_EQ(in.u8(), 0) << "a failed reader reads nothing more";
    }
    rt::buffer_seek(b, rt::buffer_seek_start, 0);
    {
        // One byte more than the message holds is refused, and so is a negative count.
        dp_msg_reader in(b, 10);
        EXPECT_FALSE(in.skip(11));
        EXPECT_FALSE(in.skip(-1));
    }
    rt::buffer_delete(b);
}

TEST_F(Protocol, ErrorCodesBecomeKeys) {
    // Codes 230 to 236 have names of their own. Any other code tried here becomes "error_" and its
    // number, written without a fraction although the code is a double.
    const std::vector<std::pair<double, std::string>> cases = {
        {230, "game_mismatch"},   {231, "version_mismatch"}, {232, "password_mismatch"},
        {233, "auth_failure"},    {234, "server_full"},      {235, "game_in_progress"},
        {236, "dropped_by_host"}, {237, "error_237"},        {0, "error_0"},
    };
    for (const auto& [code, key] : cases) EXPECT_EQ(dp_net_error_key(code), key) << code;
}

// --- Admission ---

TEST_F(Protocol, AdmissionChecksInOrderFlowNameVersionPassword) {
    ASSERT_TRUE(dp_host(-1));
    g_dp_net_password = "pw";
    // Passes every check. Each case changes its own copy, so nothing carries over from one row to
    // the next.
    const dp_auth_request good{g_dp_game_name, 1294, "pw", -1, "x"};
    struct Case {
        const char* name;
        std::function<void(dp_auth_request&)> bend;
        bool running;
        int error;
    };
    // A row spoils one check together with later ones, so the code that comes back shows which
    // check ran first. With the game, the version and the password all wrong, a running match
    // still gives 235, and without the match a wrong name gives 230 before the version is looked
    // at.
    const std::vector<Case> cases = {
        {"all good", [](dp_auth_request&) {}, false, 0},
        {"running beats everything",
         [](dp_auth_request& r) { r.game = "x", r.version = 1, r.password = ""; }, true, 235},
        {"name beats version", [](dp_auth_request& r) { r.game = "x", r.version = 1; }, false, 230},
        {"version beats password", [](dp_auth_request& r) { r.version = 1, r.password = ""; },
         false, 231},
        {"password", [](dp_auth_request& r) { r.password = "PW"; }, false, 232},
    };
    for (const Case& c : cases) {
        dp_auth_request r = good;
        c.bend(r);
        g_dp_flow_is_active = c.running;
        EXPECT_EQ(dp_net_admission_refusal(r), c.error) << c.name;
    }
    // With no match running, the 235 expected next can only come from the start offset.
    g_dp_flow_is_active = false;
    // A start request that is out counts as a match in progress.
    g_dp_net_server_start_offset = 5;
    EXPECT_EQ(dp_net_admission_refusal(good), 235);
    g_dp_net_server_start_offset = 0;
}

TEST_F(Protocol, JoinTakesTheLowestEmptySlot) {
    ASSERT_TRUE(dp_host(-1));
    // Slot 0 is the host's own. With slot 2 taken, 1 and 3 are free and the lower one wins; once
    // both are filled as well the answer is -1.
    occupy(2, 7);
    EXPECT_EQ(dp_net_admission_slot(), 1);
    occupy(1, 7);
    occupy(3, 7);
    EXPECT_EQ(dp_net_admission_slot(), -1);
}

// --- Trip times ---

TEST_F(Protocol, ReportIsTheSlowestOtherLinkOrTheMaskOfUnmeasuredSlots) {
    // The links follow the order of the uids and slot 1 goes to uid 2, so links[i] belongs to slot
    // i + 1.
    host_with({2, 3, 4});
    occupy(1, 2);
    occupy(2, 3);
    occupy(3, 4);
    links[0]->rtt = 30;
    auto report = [](const dp_link_ref& l) {
        dp_net_packet__rtt(g_dp_out, l.get());
        dp_msg_reader in = from_start();
        in.u8();
        return in.s32();
    };
    // The mask has one bit for each unmeasured slot and is sent negated, which tells it from a
    // time: bits 2 and 3 give 4 + 8 = 12, sent as -12.
    EXPECT_EQ(report(links[0]), -12) << "slots 2 and 3 unmeasured";
    links[1]->rtt = 80;
    links[2]->rtt = 50;
    EXPECT_EQ(report(links[0]), 80);
    EXPECT_EQ(report(links[1]), 50) << "the receiver's own link is left out";
    // An rtt of -1 means not measured. One such link is enough to replace the time by a mask: slot
    // 3 alone gives -8, although links[0] has its 30.
    links[2]->rtt = -1;
    EXPECT_EQ(report(links[1]), -8);
}

TEST_F(Protocol, AverageTripTimeIsTheRoundedMeanOfElevenSamples) {
    std::vector<dp_link_ref> kept;
    // Holds a reference to every link made here, so that the plain dp_link& variables stay valid
    // after the temporary handle is gone.
    auto keep = [&kept](dp_link_ref l) {
        kept.push_back(l);
        return l;
    };
    dp_link& l = *keep(dp_link_create());
    dp_link_add_trip_sample(l, 40, 0);
    EXPECT_EQ(l.att, 40);
    // A sample is the larger of the two values, here 30, and the mean of 40 and 30 is 35.
    dp_link_add_trip_sample(l, 30, -6);  // a mask never wins against a measured trip
    EXPECT_EQ(l.att, 35);
    dp_link& l2 = *keep(dp_link_create());
    dp_link_add_trip_sample(l2, 10, 0);
    dp_link_add_trip_sample(l2, 11, 0);
    EXPECT_EQ(l2.att, 10) << "10.5 rounds to even";
    dp_link& l3 = *keep(dp_link_create());
    dp_link_add_trip_sample(l3, 11, 0);
    dp_link_add_trip_sample(l3, 10, 12);
    EXPECT_EQ(l3.att, 12) << "11.5 rounds to even; the report is the larger";
    dp_link& l4 = *keep(dp_link_create());
    // Ten earlier samples are kept beside the newest one, so the count stops at 10. The next mean
    // is (10 * 100 + 1200) / 11 = 200; a window of ten in all would give 210.
    for (int i = 0; i < 11; ++i) dp_link_add_trip_sample(l4, 100, 0);
    EXPECT_EQ(l4.sample_count, 10);
    dp_link_add_trip_sample(l4, 1200, 0);
    EXPECT_EQ(l4.att, 200) << "the mean of eleven samples";
    EXPECT_EQ(l4.sample_count, 10);
}

TEST_F(Protocol, ShortRttMessageChangesNothing) {
    host_with({2});
    // Our probe went 100 ms ago, so the report of 7 ms lies within what our own measure allows
    // (the clock starts with the machine: a probe at 0 was only a few ms old).
    links[0]->probe_time = dp_getTimer() - 100;
    // Only two bytes follow the type where the report needs four, so the link must stay
    // unmeasured.
    deliver(links[0], Bytes{242, 1, 2});
    EXPECT_EQ(links[0]->rtt, -1);
    deliver(links[0], Bytes{242, 7, 0, 0, 0});
    // Our own measure depends on the clock, so only its leaving -1 is checked; the reported 7 can
    // be compared exactly.
    EXPECT_GE(links[0]->rtt, 0);
    EXPECT_EQ(links[0]->mtt, 7);
}

}  // namespace
}  // namespace nettest
