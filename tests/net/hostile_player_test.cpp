// What one admitted player can do to the others with one message of its own making, at the
// edges of its fields, in the lobby and in a match, to the host and to a peer: our host, an
// honest joiner and the hostile one, three processes of the test peer on loopback. Whatever
// the hostile player sends, the host and the honest joiner play the match to its end alike,
// neither leaves nor stands still nor falls out of step, and the hostile player, if anyone,
// is the one that goes, within the silence limit of its message.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "net/matches.h"

namespace nettest {
namespace {

constexpr int kFrames = 400;
// Frames of the match's pace (50 a second) within which a machine that holds the match still
// is gone: the silence limit and the verdict's wait, with a margin for a busy machine.
constexpr int kGoneWithin = 600;

enum class Fate {
    plays,   // the hostile machine plays on to the end with the others
    leaves,  // it leaves the match (or the lobby), the others play on without it
    either,  // what becomes of it is its own affair
};

struct Case {
    const char* name;
    std::vector<std::string> hostile;  // the hostile machine's own options
    Fate fate;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// A leaving notice (244) naming `frame`; a field list of netpeer's --send.
std::string notice(const std::string& frame) {
    return "u8:244,u32:" + frame;
}

// WHEN:TO:FIELDS.
std::vector<std::string> send(const std::string& when, const std::string& to,
                              const std::string& fields) {
    return {"--send", when + ":" + to + ":" + fields};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Quiet from the frame after its message on: it sends no input again, as if it had left.
std::vector<std::string> quiet_after(int frame) {
    return {"--hang-at", std::to_string(frame + 1)};
}

const Case kCases[] = {
    // Leaving notices in a match. One 1 s in, its sender quiet from then on, at frames its
    // inputs never reach, up to the ends of the field.
    {"NoticeToTheHostAtFrame1ThenQuiet", send("50", "host", notice("1")) + quiet_after(50),
     Fate::leaves},
    {"NoticeToTheHost200AheadThenQuiet", send("50", "host", notice("c+200")) + quiet_after(50),
     Fate::leaves},
    {"NoticeToTheHostAt2pow31ThenQuiet", send("50", "host", notice("2147483647")) + quiet_after(50),
     Fate::leaves},
    {"NoticeToTheHostAt2pow32ThenQuiet", send("50", "host", notice("4294967295")) + quiet_after(50),
     Fate::leaves},
    {"NoticeToEveryone200AheadThenQuiet", send("50", "all", notice("c+200")) + quiet_after(50),
     Fate::leaves},
    // After 2 s of play, 200 frames ahead, three times, the sender playing on: its later inputs
    // are refused.
    {"NoticeToTheHostThriceWhilePlaying",
     send("100", "host", notice("c+200")) + send("101", "host", notice("c+200")) +
         send("102", "host", notice("c+200")),
     Fate::leaves},
    // A notice naming a frame whose inputs were sent, or one played already, is harmless.
    {"NoticeToTheHostAtFrame0WhilePlaying", send("100", "host", notice("0")), Fate::either},
    // To the honest joiner alone: it counts for nothing while the host keeps the sender.
    {"NoticeToThePeer200AheadWhilePlaying", send("100", "peers", notice("c+200")), Fate::plays},
    {"NoticeToThePeerAt2pow32WhilePlaying", send("100", "peers", notice("4294967295")),
     Fate::plays},
    {"NoticeToThePeerThenQuiet", send("100", "peers", notice("c+200")) + quiet_after(100),
     Fate::leaves},
    // Reports of a silence and verdicts, naming the host (1), the joiner (2) or the sender (3),
    // with reaches at the ends of the field; a verdict from a peer is no verdict.
    {"ReportNamingTheHost", send("100", "host", "u8:247,s32:1,u32:4294967295,u16:0"), Fate::either},
    {"ReportNamingTheJoiner", send("100", "host", "u8:247,s32:2,u32:0,u16:0"), Fate::either},
    {"ReportNamingItself", send("100", "host", "u8:247,s32:3,u32:4294967295,u16:0"), Fate::either},
    {"ReportWithAStateCutShort", send("100", "host", "u8:247,s32:2,u32:0,u16:1,u8:1,u32:120,u16:9"),
     Fate::either},
    {"VerdictToThePeerNamingTheHost", send("100", "peers", "u8:248,s32:1,u32:0,u16:0"),
     Fate::plays},
    {"VerdictToThePeerNamingItself", send("100", "peers", "u8:248,s32:3,u32:4294967295,u16:0"),
     Fate::plays},
    // Input states cut short or claiming a huge buffer count: the sender's own inputs part.
    {"InputStateCutShortToEveryone", send("100", "all", "u8:42,u8:2"), Fate::either},
    {"InputStateWithAHugeCountToEveryone", send("100", "all", "u8:42,u8:2,u32:4294967295"),
     Fate::either},
    // Messages only a host may send, to a peer, and the lobby's in a match.
    {"MatchEndToThePeer", send("100", "peers", "u8:246"), Fate::plays},
    {"DepartureToThePeerNamingTheHost", send("100", "peers", "u8:245,s32:1"), Fate::plays},
    {"StartAndDelayToThePeer",
     send("100", "peers", "u8:251,s32:2147483647,s32:0") + send("101", "peers", "u8:252,u8:255"),
     Fate::plays},
    {"SlotMessagesToTheHostInAMatch",
     send("100", "host", "u8:201,u8:0") + send("101", "host", "u8:200,u8:0"), Fate::either},
    // Chat and game buffers naming another's slot or a size past the message; trip-time
    // messages with extreme values; requests for frames past any number.
    {"ChatInTheHostsSlot", send("100", "all", "u8:253,u8:0,u8:104,u8:105,u8:0"), Fate::plays},
    {"BufferWithAHugeSize", send("100", "all", "u8:254,u8:2,u32:4294967295"), Fate::plays},
    {"TripTimesAtTheEnds",
     send("100", "all", "u8:242,u32:4294967295") + send("101", "all", "u8:214,u32:4294967295") +
         send("102", "all", "u8:242,u32:0"),
     Fate::plays},
    // In the lobby (the host starts 3 s after the lobby is full, with whoever is left; the
    // message goes half a second after the hostile machine's admission).
    {"LobbyNoticeToThePeer", send("lobby+500", "peers", notice("4294967295")), Fate::plays},
    {"LobbyNoticeToTheHost", send("lobby+500", "host", notice("0")), Fate::leaves},
    {"LobbyNoticeToEveryone", send("lobby+500", "all", notice("4294967295")), Fate::leaves},
    {"LobbySlotMessagesToTheHost",
     send("lobby+500", "host", "u8:201,u8:0") + send("lobby+600", "host", "u8:200,u8:1"),
     Fate::either},
    {"LobbyStartRequestsToTheHost",
     send("lobby+500", "host", "u8:250") + send("lobby+510", "host", "u8:250") +
         send("lobby+520", "host", "u8:250"),
     Fate::either},
    {"LobbyHostMessagesToThePeer",
     send("lobby+500", "peers", "u8:246") + send("lobby+510", "peers", "u8:251,s32:0,s32:5") +
         send("lobby+520", "peers", "u8:201,u8:0") + send("lobby+530", "peers", "u8:245,s32:1"),
     Fate::plays},
    {"LobbyTripTimeTriggersForEveryId",
     send("lobby+500", "all", "u8:215,s32:0") + send("lobby+510", "all", "u8:215,s32:4294967295") +
         send("lobby+520", "all", "u8:214,u32:4294967295"),
     Fate::plays},
};

// Whether the match's slot table ("slots <uid> ...") holds the machine.
bool seated(const std::string& slots, const std::string& uid) {
    const std::vector<std::string> w = words(slots);
    return std::find(w.begin() + (w.empty() ? 0 : 1), w.end(), uid) != w.end();
}

class HostilePlayer : public ::testing::TestWithParam<Case> {};

// The slot each machine holds: the host 0, the honest joiner 1, the hostile one 2.
TEST_P(HostilePlayer, NobodyButTheSenderPaysForIt) {
    const Case& c = GetParam();
    const bool in_lobby = std::string(c.name).starts_with("Lobby");
    const std::string frames = std::to_string(kFrames);
    const std::string limit = std::to_string((paced_seconds(kFrames) + 20) * 1000);
    const std::vector<std::string> common = {"--frames", frames, "--paced", "--limit-ms", limit};
    const int port = free_udp_port();
    const std::string at = "127.0.0.1:" + std::to_string(port);
    Peers peers;
    const ShowOnExit shown{peers};
    peers.push_back(std::make_unique<Peer>(
        FIREPIT_NETPEER, common + std::vector<std::string>{
                                      "--host", std::to_string(port), "--delay", "8", "--machines",
                                      "3", "--seed", "100", "--start-after", "3000"}));
    ASSERT_NE(peers[0]->wait_for("ready", kWait), "");
    peers.push_back(std::make_unique<Peer>(
        FIREPIT_NETPEER,
        common + std::vector<std::string>{"--join", at, "--machines", "3", "--seed", "101"}));
    ASSERT_NE(peers[1]->wait_for("uid", kWait), "");
    peers.push_back(std::make_unique<Peer>(
        FIREPIT_NETPEER,
        common + std::vector<std::string>{"--join", at, "--machines", "3", "--seed", "102"} +
            c.hostile));
    ASSERT_NE(peers[2]->wait_for("uid", kWait), "");

    // The honest two end alike at the last frame, neither desynced nor thrown out.
    Peers honest;
    honest.push_back(std::move(peers[0]));
    honest.push_back(std::move(peers[1]));
    const std::vector<std::string> ends = expect_same_end(honest, frames);
    peers[0] = std::move(honest[0]);
    peers[1] = std::move(honest[1]);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(peers[i]->find("error"), "") << "machine " << i;
        for (const std::string& left : peers[i]->all("left")) {
            EXPECT_EQ(words(left)[2], "2") << "machine " << i << " let an honest player go";
        }
    }
    const std::string host_left = peers[0]->find("left");
    EXPECT_EQ(peers[1]->find("left"), host_left) << "the same departure on both";
    const std::string sent = peers[2]->wait_for("sent", kWait);
    EXPECT_NE(sent, "") << "the hostile message went";
    if (c.fate == Fate::plays) {
        EXPECT_EQ(host_left, "");
        EXPECT_TRUE(seated(peers[0]->find("slots"), "3"));
        const std::string end = peers[2]->wait_for("end", kWait);
        EXPECT_EQ(words(end).size() > 2 ? words(end)[2] : "", words(ends[0])[2])
            << "the hostile machine plays on with the others";
    } else if (c.fate == Fate::leaves) {
        if (in_lobby) {
            EXPECT_FALSE(seated(peers[0]->find("slots"), "3"));
            EXPECT_TRUE(seated(peers[0]->find("slots"), "2"));
        } else {
            ASSERT_NE(host_left, "");
            EXPECT_LE(std::stoi(words(host_left)[1]), std::stoi(words(sent)[2]) + kGoneWithin);
        }
    }
    for (int i = 0; i < 2; ++i) EXPECT_EQ(peers[i]->finish(kWait), 0) << "machine " << i;
    peers[2]->kill();
}

INSTANTIATE_TEST_SUITE_P(Messages, HostilePlayer, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace nettest
