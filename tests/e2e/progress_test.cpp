// The player's progress in the real program: a profile write cut short by killing the program
// again and again while it saves leaves the old file or the new one, whole; an area a run
// unlocked is open after a restart.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_runner.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::read_file;

class Progress : public e2e::ProgramTest {
  protected:
    // A profile with an empty name (so the name entry asks and then saves) and many keys the
    // game does not know, which every save must carry over.
    std::string old_profile() const {
        std::string text = "[profile]\r\nname=\"\"\r\n[general]\r\ncrates=\"77\"\r\n[notes]\r\n";
        for (int i = 0; i < 3000; ++i) {
            text += "k" + std::to_string(i) + "=\"a hand-written note, kept by every save\"\r\n";
        }
        return text;
    }
    std::string new_profile(const std::string& old) const {
        std::string text = old;
        const std::string empty = "name=\"\"";
        text.replace(text.find(empty), empty.size(), "name=\"Kim\"");
        return text;
    }
    void remove_temporaries() const {
        for (const auto& e : std::filesystem::directory_iterator(home)) {
            if (e.path().filename().string().find(".tmp") != std::string::npos) {
                std::filesystem::remove(e.path());
            }
        }
    }
    bool temporary_left() const {
        for (const auto& e : std::filesystem::directory_iterator(home)) {
            if (e.path().filename().string().find(".tmp") != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(Progress, AKilledSaveLeavesTheOldFileOrTheNewWhole) {
    const std::string before = old_profile(), after = new_profile(before);
    // The name is saved within the first few steps and the program goes on for many after (a
    // fifth of a second here), so a kill aimed near the save still finds it running when one
    // run comes a little slower or faster than another on a busy machine.
    const std::string script = file("in.txt", "1 text Kim\n2 down enter\n3 up enter\n");
    const std::vector<std::string> args = {"--headless", "--unpaced", "--virtual-clock",
                                           "--input",    script,       "--steps", "1500"};

    // One whole run: how long it takes, and that it ends with the new file.
    file("profile.ini", before);
    auto t0 = Clock::now();
    const pid_t whole = e2e::start(args, home);
    int status = 0;
    waitpid(whole, &status, 0);
    const double full_us =
        std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(read_file(home + "/profile.ini"), after);

    // Kills at moments that close in on the save: a kill that found the old file comes later
    // next time, one that found the new file sooner, so most land in or near the write.
    double lo = 0, hi = full_us;
    int kills = 0, olds = 0, news = 0, mid_write = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    for (int trial = 0; trial < 80 && Clock::now() < deadline; ++trial) {
        remove_temporaries();
        file("profile.ini", before);
        // Half the trials aim at the middle of the window, half anywhere in it.
        const double span = hi - lo;
        const double at = trial % 2 ? lo + span * 0.5 : lo + span * (std::rand() % 1000) / 1000.0;
        const pid_t pid = e2e::start(args, home);
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(at)));
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        const bool killed = WIFSIGNALED(status);
        kills += killed;

        const std::string now = read_file(home + "/profile.ini");
        const bool was_old = now == before, was_new = now == after;
        ASSERT_TRUE(was_old || was_new)
            << "trial " << trial << ": a profile of " << now.size() << " bytes, neither whole";
        olds += was_old;
        news += was_new;
        if (killed && temporary_left()) ++mid_write;
        if (was_old) lo = at; else hi = at;
        if (hi - lo < 200) {  // the window is found: widen it again around the same place
            lo = std::max(0.0, lo - full_us * 0.1);
            hi = std::min(full_us, hi + full_us * 0.1);
        }
    }
    EXPECT_GT(kills, 10) << "the program was killed while running";
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
    // A temporary file left by a kill is the sign of a save cut short; how many there are
    // depends on the machine's speed, so it is reported, not required.
    RecordProperty("killed_mid_write", mid_write);
    std::printf("kills %d: old %d, new %d, cut short while writing %d\n", kills, olds, news,
                mid_write);
}

// The rocket silo, unlocked by an earlier run (its key as the unlock rules save it), can be
// chosen and played after a restart: Play, Single, Right to the silo, down to PLAY, Confirm.
TEST_F(Progress, AnUnlockedAreaIsOpenAfterARestart) {
    file("profile.ini", "[profile]\r\nname=\"Zed\"\r\n[general]\r\nlevelmax=\"1\"\r\n");
    const auto tap = [](int step, const std::string& key) {
        return std::to_string(step) + " down " + key + "\n" + std::to_string(step + 1) +
               " up " + key + "\n";
    };
    const auto hold = [](int step, const std::string& key) {
        return std::to_string(step) + " down " + key + "\n" + std::to_string(step + 2) +
               " up " + key + "\n";
    };
    const std::string script = tap(10, "enter") + tap(20, "enter") + hold(40, "right") +
                               hold(46, "down") + hold(52, "down") + hold(58, "enter");
    const e2e::Outcome o = e2e::run({"--headless", "--unpaced", "--virtual-clock", "--input",
                                     file("in.txt", script), "--steps", "120"},
                                    home);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string profile = read_file(home + "/profile.ini");
    EXPECT_NE(profile.find("[level1]\r\nplays=\"1\""), std::string::npos) << profile;
    EXPECT_NE(profile.find("levelmax=\"1\""), std::string::npos) << profile;
}

}  // namespace
