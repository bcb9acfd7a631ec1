// A scripted player for whole-run tests: each step it chooses slot 0's buttons from what it
// sees (the room's walls, the first Player and the crate), so the same seed always plays the
// same game. It reads the room as a grid of 10-pixel cells, finds a route of walks, drops and
// jumps from where it stands to the crate (or to a point it is told to aim at), and follows
// it; it fires every few steps and presses Restart while message boxes are up.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <queue>
#include <set>
#include <tuple>
#include <vector>

#include "game/object_ids.h"
#include "game/player.h"
#include "lockstep/globals.h"
#include "lockstep/setup.h"
#include "runtime/real.h"
#include "runtime/room.h"
#include "runtime/world.h"

namespace levelstest {

// Steps between two polls of the buttons: the game polls them every step outside a match,
// and once a lock-step frame (g_dp_frequency steps) in one, where every press since the last
// poll counts at the next.
inline long long steps_per_poll() {
    return g_dp_flow_is_active ? std::max<long long>(1, std::llround(g_dp_frequency)) : 1;
}

// Whether a bot that fires at every other poll holds Shoot at this step: each shot is a new
// press.
inline bool fires_at(long long step) {
    return (step / steps_per_poll()) % 2 == 0;
}

class Bot {
  public:
    // From now on it heads for (x, y) instead of the crate, and walks on towards it from the
    // nearest place it can stand (into the fire pit, say).
    // A bot that also fights: it faces and fires at an enemy on its own level, and jumps when
    // one comes close. Off by default, so the runs recorded with the plain bot stay as they are.
    bool fight = false;
    // A bot that also leaps a gap on its own level (the fire pit of the tutorial room) with a
    // running jump. Off by default, for the same reason.
    bool leap_gaps = false;
    // A bot that counts a jump as two moves, so that of two routes otherwise as long it takes
    // the one that walks. Counted as one, the way down off a step and up onto it again is as
    // long as the walk along it; a jump that lands on the step's near edge instead of further
    // along then starts the same choice again, and the bot goes down and up for ever (beside
    // the steps by the tutorial's door). Off by default, for the same reason.
    bool weigh_jumps = false;

    void aim_at(double x, double y) {
        aim_ = true;
        aim_x_ = x;
        aim_y_ = y;
    }

    std::set<int> buttons(long long step) {
        std::set<int> held;
        if (rt::instance_exists(obj_gameend)) {
            if (step % 4 == 0) held.insert(dp_button_restart);
            return held;
        }
        Player* p = rt::first<Player>();
        if (!p) return held;
        // A shot every eight polls, held for a whole poll.
        if ((step / steps_per_poll()) % 8 == 0) held.insert(dp_button_shoot);
        double tx = aim_x_, ty = aim_y_;
        if (!aim_) {
            rt::Instance* crate = rt::instance_get(rt::instance_find(obj_Crate, 0));
            if (!crate) crate = rt::instance_get(rt::instance_find(obj_WinCrate, 0));
            if (!crate) return held;
            tx = crate->x;
            ty = crate->y;
        }
        if (grid_room_ != rt::room()) read_walls();

        const double px = p->x, py = p->y;
        const bool grounded = !p->place_free(px, py + 1);
        if (grounded && jump_ == 0) plan(px, py, tx, ty);
        steer(px, py, grounded, held);
        if (fight) defend(*p, grounded, step, held);
        return held;
    }

    // How far the player is from (tx, ty) along the routes it can take: a cell for every
    // walk, drop and jump from where it stands (or will land), then the straight distance
    // from the standing place nearest the target.
    double route_length(double px, double py, double tx, double ty) {
        if (grid_room_ != rt::room()) read_walls();
        const int c = static_cast<int>(px) / cell;
        int r = static_cast<int>(py + foot) / cell;
        while (r < rows_ && !standing(c, r)) ++r;
        if (r >= rows_) return 1e4;  // falling into the pit
        std::vector<int> depth(walls_.size(), -1);
        std::queue<Node> open;
        depth[static_cast<size_t>(at(Node{c, r}))] = 0;
        open.push(Node{c, r});
        double best = 1e18;
        while (!open.empty()) {
            const Node n = open.front();
            open.pop();
            const int d = depth[static_cast<size_t>(at(n))];
            const double dx = n.c * cell + cell / 2.0 - tx, dy = n.r * cell + cell / 2.0 - ty;
            best = std::min(best, d * cell + std::sqrt(dx * dx + dy * dy));
            moves(n, [&](Node m, Move) {
                int& seen = depth[static_cast<size_t>(at(m))];
                if (seen >= 0) return;
                seen = d + 1;
                open.push(m);
            });
        }
        return best;
    }

  private:
    static constexpr int cell = 10;
    static constexpr int rise_max = 3;   // rows a full jump climbs (38.25 px)
    static constexpr int reach_max = 3;  // columns it can cross at the top of that jump
    static constexpr int foot = 7;       // the lowest row of the player's box, from y
    static constexpr int leap_max = 5;   // columns a running full jump carries it on its level
    struct Node {
        int c, r;
    };
    enum Move { none, walk, drop, jump, leapt };

    bool solid(int c, int r) const {
        if (c < 0 || c >= cols_) return true;
        if (r < 0) return false;
        if (r >= rows_) return false;  // below the room: the pit
        return walls_[static_cast<size_t>(r * cols_ + c)];
    }
    bool free2(int c, int r) const { return !solid(c, r) && !solid(c, r - 1); }
    bool standing(int c, int r) const {
        return r >= 0 && r + 1 < rows_ && free2(c, r) && solid(c, r + 1);
    }
    int at(Node n) const { return n.r * cols_ + n.c; }

    void read_walls() {
        grid_room_ = rt::room();
        cols_ = (rt::room_width() + cell - 1) / cell;
        rows_ = (rt::room_height() + cell - 1) / cell;
        walls_.assign(static_cast<size_t>(cols_ * rows_), false);
        for (int r = 0; r < rows_; ++r) {
            for (int c = 0; c < cols_; ++c) {
                walls_[static_cast<size_t>(r * cols_ + c)] =
                    rt::collision_rectangle(c * cell, r * cell, c * cell + cell - 1,
                                            r * cell + cell - 1, obj_SolidWall) != rt::noone;
            }
        }
    }

    // The moves out of a standing cell: walk a column along, drop off an edge, or jump up to
    // three rows onto a ledge up to three columns away, rising through open cells first.
    template <class F>
    void moves(Node n, F&& each) const {
        for (int d : {-1, 1}) {
            const int c = n.c + d;
            if (standing(c, n.r)) {
                each(Node{c, n.r}, walk);
            } else if (free2(c, n.r)) {
                int r = n.r;
                while (r < rows_ && !standing(c, r) && !solid(c, r + 1)) ++r;
                if (standing(c, r)) each(Node{c, r}, drop);
            }
        }
        for (int up = 1; up <= rise_max; ++up) {
            const int top = n.r - up;
            if (!free2(n.c, top)) break;
            for (int d = -reach_max; d <= reach_max; ++d) {
                const int c = n.c + d;
                if (d == 0 || !standing(c, top)) continue;
                bool open = true;
                for (int k = n.c; k != c && open; k += (d > 0 ? 1 : -1)) open = free2(k, top);
                if (open) each(Node{c, top}, jump);
            }
        }
        if (!leap_gaps || !free2(n.c, n.r - 1) || !free2(n.c, n.r - 2)) return;
        // Across a gap to the same level: every column between is open up to two rows above,
        // with no floor to walk on.
        for (int d : {-1, 1}) {
            for (int k = 2; k <= leap_max; ++k) {
                const int c = n.c + d * k;
                const int before = c - d;
                if (!free2(before, n.r) || !free2(before, n.r - 2)) break;
                if (standing(before, n.r)) break;  // a floor between: walked, not leapt
                if (standing(c, n.r)) {
                    each(Node{c, n.r}, leapt);
                    break;
                }
            }
        }
    }

    // Shortest routes first (every move one, or a jump two when weighed) from where the player
    // stands to the standing cell nearest the crate; keeps the first move of the route. Of
    // routes as long, the one found first is kept, so with every move one this is a plain
    // breadth-first search.
    void plan(double px, double py, double tx, double ty) {
        move_ = none;
        // The column under its middle, or under either side of its box at a ledge's edge.
        const int r = static_cast<int>(py + foot) / cell;
        Node from{-1, r};
        for (double side : {0.0, -3.0, 2.0}) {
            const int c = static_cast<int>(px + side) / cell;
            if (from.c < 0 && standing(c, r)) from.c = c;
        }
        if (from.c < 0) return;
        std::vector<int> first(walls_.size(), -1);
        std::vector<Move> first_move(walls_.size(), none);
        std::vector<int> length(walls_.size(), std::numeric_limits<int>::max());
        // (length, order found, cell), shortest first and, of those, the first found.
        using Open = std::tuple<int, int, int>;
        std::priority_queue<Open, std::vector<Open>, std::greater<>> open;
        int found = 0;
        first[static_cast<size_t>(at(from))] = at(from);
        length[static_cast<size_t>(at(from))] = 0;
        open.emplace(0, found++, at(from));
        Node best = from;
        double best_d = 1e18;
        while (!open.empty()) {
            const auto [d, order, i] = open.top();
            open.pop();
            if (d > length[static_cast<size_t>(i)]) continue;  // a shorter way came later
            const Node n{i % cols_, i / cols_};
            const double dx = n.c * cell + cell / 2.0 - tx, dy = n.r * cell + cell / 2.0 - ty;
            if (dx * dx + dy * dy < best_d) {
                best_d = dx * dx + dy * dy;
                best = n;
            }
            moves(n, [&](Node m, Move how) {
                const int to = d + (weigh_jumps && how == jump ? 2 : 1);
                if (to >= length[static_cast<size_t>(at(m))]) return;
                length[static_cast<size_t>(at(m))] = to;
                const bool start = at(n) == at(from);
                first[static_cast<size_t>(at(m))] = start ? at(m) : first[static_cast<size_t>(i)];
                first_move[static_cast<size_t>(at(m))] =
                    start ? how : first_move[static_cast<size_t>(i)];
                open.emplace(to, found++, at(m));
            });
        }
        if (at(best) == at(from)) {
            // Standing by the crate: walk onto it, but not off an edge (a crate still falling
            // over the pit is waited for), unless told to aim there.
            const int tc = static_cast<int>(tx) / cell;
            for (int c = from.c; c != tc && !aim_; c += (tc > c ? 1 : -1)) {
                if (!standing(c, from.r)) return;
            }
            next_ = from;
            target_x_ = tx;
            move_ = walk;
            return;
        }
        const int step_to = first[static_cast<size_t>(at(best))];
        next_ = Node{step_to % cols_, step_to / cols_};
        move_ = first_move[static_cast<size_t>(at(best))];
        target_x_ = next_.c * cell + cell / 2.0;
        launch_x_ = from.c * cell + cell / 2.0;
    }

    void steer(double px, double py, bool grounded, std::set<int>& held) {
        int dir = 0;
        if (move_ == jump || move_ == leapt) {
            if (jump_ == 0 && grounded) {
                // Line up under the open column, then take off.
                if (std::abs(px - launch_x_) > 2) {
                    dir = px < launch_x_ ? 1 : -1;
                } else {
                    jump_ = 24;
                }
            } else if (move_ == leapt || py + foot < (next_.r + 1) * cell) {
                // Above the ledge's top: over it; across a gap: on until it lands.
                dir = direction_to(px, target_x_);
            }
        } else if (move_ != none) {
            dir = direction_to(px, target_x_);
        }
        if (dir < 0) held.insert(dp_button_left);
        if (dir > 0) held.insert(dp_button_right);
        // Held for a full jump, then let go for two steps so the next one is a new press.
        if (jump_ > 0) {
            if (jump_ > 2) held.insert(dp_button_jump);
            if (--jump_ == 0 && move_ != leapt) move_ = none;
        }
    }

    // The nearest enemy on the player's level: when it comes near, stand and face it, fire
    // (at every other poll, so each shot is a new press), and jump when it is about to touch.
    // Without a weapon it only jumps.
    void defend(const Player& p, bool grounded, long long step, std::set<int>& held) {
        rt::Instance* near = nullptr;
        double best = 1e18;
        for (rt::Instance* e : rt::instances_of(obj_enemy)) {
            const double dx = e->x - p.x, dy = e->y - p.y;
            if (std::abs(dy) > 20 || std::abs(dx) >= best) continue;
            best = std::abs(dx);
            near = e;
        }
        if (!near || best > 120) return;
        const bool touching = best < 34 && grounded && jump_ == 0;
        if (p.wep == 0) {
            if (touching) leap(held);  // nothing to fire: it keeps going and jumps the enemy
            return;
        }
        const int towards = near->x < p.x ? -1 : 1;
        held.erase(dp_button_left);
        held.erase(dp_button_right);
        if (static_cast<int>(p.right) != towards) {
            held.insert(towards < 0 ? dp_button_left : dp_button_right);  // turn to it
        }
        held.erase(dp_button_shoot);
        if (fires_at(step)) held.insert(dp_button_shoot);
        if (touching) leap(held);
    }

    void leap(std::set<int>& held) {
        jump_ = 24;
        move_ = none;
        held.insert(dp_button_jump);
    }

    static int direction_to(double px, double tx) {
        return tx < px - 1 ? -1 : (tx > px + 1 ? 1 : 0);
    }

    int grid_room_ = -1;
    int cols_ = 0, rows_ = 0;
    std::vector<bool> walls_;
    Move move_ = none;
    Node next_{0, 0};
    double target_x_ = 0, launch_x_ = 0;
    int jump_ = 0;
    bool aim_ = false;
    double aim_x_ = 0, aim_y_ = 0;
};

}  // namespace levelstest
