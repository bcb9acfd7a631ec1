// Score reports at the end of a level room: which runs are reported, the addresses sent, and
// the real library carrying them to a score site on loopback without holding up the game.
#include "levels/score_reports.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "game/profile.h"
#include "game/settings.h"
#include "levels/director.h"
#include "levels/tut_spawner.h"
#include "levels_fixture.h"
#include "runtime/external.h"
#include "tools/http_recorder.h"

namespace levelstest {
namespace {

class ScoreReports : public LevelWorld {
  protected:
    void SetUp() override {
        LevelWorld::SetUp();
        rt::external_clear();
        g_score_site = "http://scores.test";
    }
    void TearDown() override {
        rt::external_clear();
        g_score_site.clear();
        LevelWorld::TearDown();
    }

    // The library as a stand-in that keeps the addresses it is asked to fetch.
    void record_addresses() {
        rt::external_register("downloaddll.dll", "DownloadFile", [this](const auto& args) {
            sent.push_back(std::get<std::string>(args.at(0)));
            files.push_back(std::get<std::string>(args.at(1)));
            return 1.0;
        });
    }

    struct Run {
        double mode = 2;
        double official = 0;
        double stored = 0;  // the best of level 0 in the mode before the run
        double crates = 0;
        bool dead = true;   // ended by game over, or left while the Player plays
        std::string name = "Ann";
    };

    // A run of level 0, then the room ends (the way to the menu).
    void play(const Run& r) {
        enter(rm_level0, [&r](UberCont& u) {
            u.lastlevel = 0;
            u.difficulty = r.mode;
            u.official = r.official;
            u.name = r.name;
            mode_bests(u, r.mode).scores->set(0, r.stored);
        });
        rt::field_set<BackCont>(&BackCont::crates, r.crates);
        if (r.dead) {
            rt::instance_destroy(obj_Player);
            step(2);  // the game over stores a new best
        }
        uc().skin = 5;
        uc().lastdeath = 8;
        rt::room_goto(rm_menu);
        step();
        ASSERT_EQ(rt::room(), rm_menu);
    }

    std::vector<std::string> sent;
    std::vector<std::string> files;
};

struct ReportCase {
    const char* name;
    double mode, official, stored, crates;
    bool dead;
    std::vector<std::string> sent;
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class ReportTable : public ScoreReports, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportTable, SendsWhatTheRunEarned) {
    const ReportCase& c = GetParam();
    record_addresses();
    play({c.mode, c.official, c.stored, c.crates, c.dead});
    EXPECT_EQ(sent, c.sent);
    for (const std::string& f : files) EXPECT_EQ(f, folder + "/result.txt");
}

const std::string base = "http://scores.test/submitscore.php";

INSTANTIATE_TEST_SUITE_P(
    Runs, ReportTable,
    ::testing::Values(
        ReportCase{"NormalNewBest", 2, 0, 3, 7, true,
                   {base + "?n=Ann&c=5&f=8&l=0&s=7&m=2", base + "?t=7"}},
        ReportCase{"SfmtOfficialIsMode5", 3, 1, 3, 7, true,
                   {base + "?n=Ann&c=5&f=8&l=0&s=7&m=5", base + "?t=7"}},
        ReportCase{"SfmtNotYetOfficialIsMode3", 3, 0, 3, 7, true,
                   {base + "?n=Ann&c=5&f=8&l=0&s=7&m=3", base + "?t=7"}},
        ReportCase{"AmbushEqualsTheBest", 4, 0, 6, 6, true,
                   {base + "?n=Ann&c=5&f=8&l=0&s=6&m=4", base + "?t=6"}},
        ReportCase{"BelowTheBestOnlyCrates", 2, 0, 9, 4, true, {base + "?t=4"}},
        // Left with a Player still playing: no best is claimed, in any mode.
        ReportCase{"AbandonedAmbushAtTheBest", 4, 0, 5, 5, false, {base + "?t=5"}},
        ReportCase{"AbandonedNormalAtTheBest", 2, 0, 5, 5, false, {base + "?t=5"}},
        // Nothing picked up: nothing to report, not even 0 = 0 on a first visit.
        ReportCase{"AbandonedSfmtFirstVisit", 3, 0, 0, 0, false, {}},
        ReportCase{"GameOverWithNoCrates", 2, 0, 0, 0, true, {}}));

TEST_F(ScoreReports, EveryValueIsPercentEncoded) {
    record_addresses();
    Run r;
    r.crates = 3;
    r.name = "Ann & Bo=1#x/?é+%";
    play(r);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], base + "?n=Ann%20%26%20Bo%3D1%23x%2F%3F%C3%A9%2B%25&c=5&f=8&l=0&s=3&m=2");
    EXPECT_EQ(url_encode("a-b.c_d~e AZ09"), "a-b.c_d~e%20AZ09");
}

TEST_F(ScoreReports, NoneWithoutSiteLibraryOrInTheTutorial) {
    Run r;
    r.crates = 7;
    {
        SCOPED_TRACE("no site set");
        record_addresses();
        g_score_site.clear();
        play(r);
        EXPECT_TRUE(sent.empty());
    }
    TearDown();
    SetUp();
    {
        SCOPED_TRACE("in the tutorial");
        record_addresses();
        rt::room_code_register("tut_in_level", [] { rt::create<TutSpawner>(0, 0); });
        rt::Room room = shipped_room(rm_level0);
        room.code = "tut_in_level";
        enter(room, [](UberCont& u) { u.name = "Ann"; });
        rt::field_set<BackCont>(&BackCont::crates, 7);
        rt::instance_destroy(obj_Player);
        step(2);
        rt::room_goto(rm_menu);
        step();
        EXPECT_TRUE(sent.empty());
    }
    TearDown();
    SetUp();
    {
        SCOPED_TRACE("no library");
        if (!rt::external_library_path("downloaddll.dll").empty()) {
            GTEST_SKIP() << "a downloaddll is installed on the library path";
        }
        play(r);
        EXPECT_TRUE(lines.empty() || std::none_of(lines.begin(), lines.end(), [](const auto& l) {
                        return l.find("external_define") != std::string::npos;
                    })) << "an absent library is not an error";
    }
}

// The library as built, loaded from beside the program, fetching from a site on loopback.
class ScoreSite : public ScoreReports {
  protected:
    void SetUp() override {
        ScoreReports::SetUp();
        const auto lib = std::filesystem::path(FIREPIT_BINARY).parent_path() / "downloaddll.so";
        if (!std::filesystem::exists(lib)) GTEST_SKIP() << "built without libcurl";
        const int real = rt::external_define(lib.string(), "DownloadFile", rt::dll_stdcall,
                                             rt::ty_real, 2, {rt::ty_string, rt::ty_string});
        ASSERT_GE(real, 0);
        rt::external_register("downloaddll.dll", "DownloadFile", [real](const auto& args) {
            return rt::external_call(real, args);
        });
    }

    // The reply file's text once it is there (a bounded wait), else "".
    std::string reply() {
        for (int i = 0; i < 500; ++i) {
            const std::string text = read("result.txt");
            if (!text.empty()) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "";
    }
};

TEST_F(ScoreSite, TheSiteGetsTheEncodedReports) {
    testtools::HttpRecorder site;
    ASSERT_GT(site.port(), 0);
    g_score_site = site.site();
    Run r;
    r.crates = 7;
    r.name = "Ann & Bo";
    play(r);
    const auto got = site.wait_for(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "/submitscore.php?n=Ann%20%26%20Bo&c=5&f=8&l=0&s=7&m=2");
    EXPECT_EQ(got[1], "/submitscore.php?t=7");
    EXPECT_EQ(reply(), testtools::HttpRecorder::body);
}

// The site takes the requests and answers nothing until the game has gone on: the room end
// and the steps after it run while the reports are still unanswered, and the replies land
// once the site answers.
TEST_F(ScoreSite, ASilentSiteHoldsUpNoStep) {
    testtools::HttpRecorder site(/*hold=*/true);
    ASSERT_GT(site.port(), 0);
    g_score_site = site.site();
    Run r;
    r.crates = 7;
    play(r);
    step(50);
    EXPECT_EQ(rt::room(), rm_menu);
    EXPECT_EQ(site.wait_for(1).size(), 1u) << "the first report is in flight";
    EXPECT_EQ(read("result.txt"), "") << "nothing answered yet";
    site.release();
    EXPECT_EQ(reply(), testtools::HttpRecorder::body);
}

// A site whose reply never ends: the library stops taking it past 64 KiB and abandons the
// fetch, so the save folder keeps neither the reply nor a part of it.
TEST_F(ScoreSite, AReplyWithoutEndIsCutOff) {
    testtools::HttpRecorder site;
    ASSERT_GT(site.port(), 0);
    site.flood();
    g_score_site = site.site();
    Run r;
    r.crates = 7;
    play(r);
    ASSERT_EQ(site.wait_for(2).size(), 2u);
    const auto kept = [this](const char* name) {
        return std::filesystem::exists(folder + "/" + name);
    };
    for (int i = 0; i < 500 && (site.floods_ended() < 2 || kept("result.txt.part")); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(site.floods_ended(), 2) << "the library hung up on both replies";
    EXPECT_LT(site.flooded(), 32u << 20) << "what the sockets held, not the whole flood";
    EXPECT_FALSE(kept("result.txt"));
    EXPECT_FALSE(kept("result.txt.part"));
}

}  // namespace
}  // namespace levelstest
