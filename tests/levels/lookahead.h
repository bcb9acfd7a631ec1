// A bot that looks before it leaps: the route-following Bot plays, but every few steps its next
// second is first played out in a copy of the whole game, a forked child process (the game is
// deterministic, so the copy plays exactly as the game itself will). When that copy dies, a
// handful of other moves (run either way, jump, stand and fire) are played out in copies of
// their own, each followed by the Bot, and the move that lives longest and gets nearest to the
// crate is taken; so too when the Bot's own way gets nowhere (a jump it keeps missing). Each child reports one number through a pipe and ends with _exit, so it
// leaves no files, output or leak report behind.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

#include "bot.h"
#include "game/backcont.h"
#include "game/object_ids.h"
#include "game/player.h"
#include "lockstep/setup.h"
#include "runtime/draw.h"
#include "runtime/world.h"

namespace levelstest {

class LookaheadBot {
  public:
    // One step of the game with slot 0 holding these buttons.
    using Play = std::function<void(const std::set<int>&)>;

    Bot bot;
    int every = 6;     // steps between decisions, and how long a chosen move is held
    int horizon = 60;  // steps each copy plays ahead
    int trust = 18;    // steps the Bot plays on unchecked once its way was seen to be safe
    double min_progress = 16;  // pixels nearer to the crate the Bot's own way must come

    LookaheadBot() { bot.fight = true; }

    // Plays one step (at step number `now`), looking ahead first when a decision is due.
    void step(long long now, const Play& play) {
        if (left_ == 0) decide(now, play);
        std::set<int> held = move_ == 0 ? bot.buttons(now) : override_buttons(move_, now);
        --left_;
        play(held);
    }

    long long copies() const { return copies_; }

  private:
    static constexpr int move_count = 10;

    // The buttons of a move other than the Bot's own (1 to 9), at step `now`.
    static std::set<int> override_buttons(int move, long long now) {
        std::set<int> held;
        const bool fire = fires_at(now);  // each shot a new press
        switch (move) {
            case 1: held = {dp_button_left}; break;
            case 2: held = {dp_button_right}; break;
            case 3: held = {dp_button_left}; if (fire) held.insert(dp_button_shoot); break;
            case 4: held = {dp_button_right}; if (fire) held.insert(dp_button_shoot); break;
            case 5: held = {dp_button_jump}; break;
            case 6: held = {dp_button_jump, dp_button_left}; break;
            case 7: held = {dp_button_jump, dp_button_right}; break;
            case 8: if (fire) held.insert(dp_button_shoot); break;
            default: break;  // 9: stand still
        }
        return held;
    }

    bool won() const { return rt::instance_exists(obj_challengewin); }

    // How good the game looks now, `k` steps into a copy: a win beats everything, then being
    // alive, crates taken, and nearness to the crate along the Bot's routes; a death counts the
    // steps lived.
    double score(int k, double crates0) {
        if (won()) return 1e9 - k;
        const Player* p = rt::first<Player>();
        if (!p) return -1e6 + k;
        double s = (rt::field<BackCont>(&BackCont::crates) - crates0) * 1e4;
        rt::Instance* crate = rt::instance_get(rt::instance_find(obj_Crate, 0));
        if (!crate) crate = rt::instance_get(rt::instance_find(obj_WinCrate, 0));
        if (crate) s -= bot.route_length(p->x, p->y, crate->x, crate->y);
        return s;
    }

    // Starts a copy playing `move` for `every` steps and the Bot after; returns its pid and
    // the pipe its score comes through.
    std::pair<pid_t, int> fork_copy(int move, long long now, const Play& play) {
        int fds[2];
        if (pipe(fds) != 0) std::abort();
        ++copies_;
        const pid_t pid = fork();
        if (pid < 0) std::abort();
        if (pid > 0) {
            close(fds[1]);
            return {pid, fds[0]};
        }
        close(fds[0]);
        rt::draw_enable_drawevent(false);  // nothing the copy decides by is drawn
        const double crates0 = rt::field<BackCont>(&BackCont::crates);
        int k = 0;
        for (; k < horizon; ++k) {
            const long long at = now + k;
            play(k < every && move != 0 ? override_buttons(move, at) : bot.buttons(at));
            if (won() || !rt::first<Player>()) break;
        }
        const double result = score(k, crates0);
        const ssize_t wrote = write(fds[1], &result, sizeof result);
        _exit(wrote == sizeof result ? 0 : 1);
    }

    static double collect(std::pair<pid_t, int> child) {
        double result = -1e18;
        if (read(child.second, &result, sizeof result) != sizeof result) result = -1e18;
        close(child.second);
        int status = 0;
        waitpid(child.first, &status, 0);
        return result;
    }

    void decide(long long now, const Play& play) {
        left_ = every;
        move_ = 0;
        if (!rt::first<Player>() || won()) return;
        const double own = collect(fork_copy(0, now, play));
        // The Bot's own way is kept while it lives through the horizon and gets on: a crate,
        // or a good way nearer to one.
        const double here = score(0, rt::field<BackCont>(&BackCont::crates));
        if (own > -1e5 && own - here >= min_progress) {
            // Its next steps were just seen to be safe: it need not look again so soon.
            left_ = trust;
            return;
        }
        std::vector<std::pair<pid_t, int>> children;
        for (int m = 1; m < move_count; ++m) children.push_back(fork_copy(m, now, play));
        // A living Bot's way is left only for a clearly better one.
        double best = own > -1e5 ? own + min_progress : own;
        for (int m = 1; m < move_count; ++m) {
            const double s = collect(children[static_cast<size_t>(m - 1)]);
            if (s > best) {
                best = s;
                move_ = m;
            }
        }
    }

    int move_ = 0;
    int left_ = 0;
    long long copies_ = 0;
};

}  // namespace levelstest
