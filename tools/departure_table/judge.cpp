#include "judge.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace departures {
namespace {

// The line's n-th word (0 the first); "" when it has fewer.
std::string word(const std::string& line, std::size_t n) {
    std::istringstream in(line);
    std::string w;
    for (std::size_t i = 0; i <= n; ++i) {
        if (!(in >> w)) return "";
    }
    return w;
}

std::string seconds(double ms) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1fs", ms / 1000);
    return b;
}

// The facts of one row the checks share.
struct Facts {
    const Record& rec;
    const Row& row;
    int n;

    const Process& proc(int m) const { return rec.machines[static_cast<std::size_t>(m)].proc; }
    std::string name(int m) const { return machine_name(m); }
    bool killed(int m) const { return row.event == Event::kill && m == row.target; }
    bool leaver(int m) const { return row.event == Event::leave && m == row.target; }
    bool departure_row() const {
        return row.event == Event::kill || row.event == Event::stall8 || is_cut(row.event);
    }
    // Whether the host hears of a departure and decides it: a host of ours, neither dead nor
    // stopped past the limit (a cut between it and a joiner leaves it deciding).
    bool host_decides() const {
        if (strict(row, 0)) return false;
        return !((row.event == Event::kill || row.event == Event::stall8) && row.target == 0);
    }
    // Whether nothing of the host reaches machine m any more.
    bool cut_from_host(int m) const {
        return is_cut(row.event) && row.target == 0 && m == cut_partner(row);
    }
    // Whether a machine of the base protocol may wait for good: a machine is gone (through
    // loss a leaver's notice may be lost too: then it is gone as if dead), and nobody can tell
    // it to go: it is the host, or its host is ours no more, or nothing of its host reaches it.
    bool may_wait(int m) const {
        const bool gone = departure_row() || (row.event == Event::leave && row.lossy);
        if (!strict(row, m) || !gone) return false;
        if (m == 0) return true;
        const bool host_there = !killed(0) && !leaver(0);
        return strict(row, 0) || !host_there || cut_from_host(m);
    }
    // Whether the match may part, each side dropping the other: a machine of the base protocol
    // takes a leaving notice at the frame it stands on, ours a delay after the leaver's. So a
    // leave on purpose beside one may part it, and so may any departure under a host of the
    // base protocol (a machine of ours that gives up on a machine gone says it leaves), where
    // no host decides a frame for everyone.
    bool may_part() const {
        if (row.event == Event::leave) {
            for (int m = 0; m < n; ++m) {
                if (m != row.target && strict(row, m)) return true;
            }
        }
        return departure_row() && strict(row, 0);
    }
    double after_event(double ms) const { return ms - rec.event_ms; }
};

// A machine's lines up to its own `end`: what it says after it, while it lingers for its
// last frames to be taken (the others leaving as their matches end too), is no part of the row.
Record up_to_the_end(const Record& played) {
    Record rec = played;
    for (Machine& m : rec.machines) {
        std::vector<Line>& lines = m.proc.lines;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].text.rfind("end ", 0) == 0) {
                lines.resize(i + 1);
                break;
            }
        }
    }
    return rec;
}

}  // namespace

Verdict judge(const Record& played) {
    Verdict v;
    const Record rec = up_to_the_end(played);
    const Row& row = rec.row;
    const Facts f{rec, row, static_cast<int>(rec.machines.size())};
    const auto fail = [&](const std::string& why) {
        v.pass = false;
        v.why.push_back(why);
    };
    if (!rec.setup_failure.empty()) {
        fail(rec.setup_failure);
        v.outcome = "no match";
        return v;
    }
    if (rec.event_ms < 0) fail("no event: the leaver never reached its frame");

    // How each machine ended, and when.
    std::ostringstream outcome, times;
    for (int m = 0; m < f.n; ++m) {
        const Process& p = f.proc(m);
        outcome << (m ? " " : "") << f.name(m) << ":";
        const Line* end = p.find("end ");
        const Line* error = p.find("error ");
        if (f.killed(m)) {
            outcome << "killed";
        } else if (p.ended_by_tool || p.find("error time_limit")) {
            outcome << (f.may_wait(m) ? "waits" : "hung");
        } else if (error) {
            outcome << "error(" << word(error->text, 1) << ")";
        } else if (end) {
            outcome << "end";
            if (f.leaver(m)) outcome << "@" << word(end->text, 1);
        } else {
            outcome << "exit" << p.status;
        }
        if (p.find("desync")) outcome << "+desync";
        std::string when;
        if (const Line* l = p.find("left ")) when += " left+" + seconds(f.after_event(l->ms));
        if (error) when += " error+" + seconds(f.after_event(error->ms));
        if (!f.killed(m) && !p.ended_by_tool && p.ended_ms >= 0 && (error || f.departure_row())) {
            when += " gone+" + seconds(f.after_event(p.ended_ms));
        }
        if (!when.empty()) times << (times.tellp() > 0 ? " " : "") << f.name(m) << when;
    }
    v.outcome = outcome.str();
    v.times = times.str();
    if (rec.event_ms < 0) return v;

    // No hang, and every machine that ends says why.
    for (int m = 0; m < f.n; ++m) {
        const Process& p = f.proc(m);
        if (f.killed(m)) continue;
        const Line* error = p.find("error ");
        if (p.find("error time_limit")) {
            if (!f.may_wait(m)) fail(f.name(m) + " hung to its limit");
        } else if (p.ended_by_tool && !f.may_wait(m)) {
            fail(f.name(m) + " hung (ended by the tool)");
        } else if (!p.ended_by_tool && !error && !p.find("end ")) {
            fail(f.name(m) + " ended without saying why (status " + std::to_string(p.status) + ")");
        }
    }

    // No split; a desync only where a leave may part the match, and then on every side.
    std::map<std::string, std::vector<int>> ends;  // "frame check" -> machines
    for (int m = 0; m < f.n; ++m) {
        const Line* end = f.proc(m).find("end ");
        if (!end || f.leaver(m)) continue;
        ends[word(end->text, 1) + " " + word(end->text, 2)].push_back(m);
    }
    const bool parted = ends.size() > 1;
    if (parted && f.may_part()) {
        // Each side drops the other: by the desync check, or by letting a machine of the
        // other side go first (its leaving notice can come before any check shows the parting).
        std::map<int, std::string> side;
        for (const auto& [end, ms] : ends) {
            for (int m : ms) side[m] = end;
        }
        for (const auto& [end, ms] : ends) {
            for (int m : ms) {
                bool dropped = f.proc(m).find("desync") != nullptr;
                for (const Line* l : f.proc(m).all("left ")) {
                    const auto other = side.find(std::atoi(word(l->text, 2).c_str()));
                    if (other != side.end() && other->second != end) dropped = true;
                }
                if (!dropped) fail(f.name(m) + " parted without a desync");
            }
        }
    } else if (parted) {
        std::string split = "split:";
        for (const auto& [end, ms] : ends) {
            for (int m : ms) split += " " + f.name(m);
            split += " end " + end + ";";
        }
        split.pop_back();
        fail(split);
    }
    for (int m = 0; m < f.n; ++m) {
        const Line* d = f.proc(m).find("desync");
        if (d && !f.may_part()) fail(f.name(m) + " " + d->text);
        const Line* end = f.proc(m).find("end ");
        if (end && !f.leaver(m) && !parted && word(end->text, 1) != std::to_string(kFrames)) {
            fail(f.name(m) + " ended at frame " + word(end->text, 1));
        }
    }

    // The event's own rules.
    const auto plays_to_the_end = [&](int m, const std::string& after) {
        const Process& p = f.proc(m);
        if (p.find("end ")) return;
        if ((p.ended_by_tool || p.find("error time_limit")) && f.may_wait(m)) return;
        const Line* error = p.find("error ");
        fail(f.name(m) + " did not play on after " + after +
             (error ? " (" + error->text + ")" : ""));
    };
    const auto ends_within = [&](int m, double from_ms, double limit, const std::string& what) {
        const Process& p = f.proc(m);
        if (p.ended_by_tool && f.may_wait(m)) return;
        const Line* error = p.find("error ");
        if (p.find("error time_limit") && f.may_wait(m)) return;
        if (!error) {
            fail(f.name(m) + " " + what + " and never said why it ended");
        } else if (p.ended_by_tool || p.ended_ms - from_ms > limit) {
            fail(f.name(m) + " " + what + " and ended " +
                 (p.ended_by_tool ? "only when ended by the tool"
                                  : seconds(p.ended_ms - from_ms) + " later") +
                 " (limit " + seconds(limit) + ")");
        }
    };
    const std::string what = std::string(event_name(row.event)) + " of " + f.name(row.target);

    if (is_stall(row.event) && stall_ms(row.event) <= kStallKeptMs) {
        for (int m = 0; m < f.n; ++m) {
            const Process& p = f.proc(m);
            std::string slots;
            for (const Line* l : p.all("left ")) slots += " " + word(l->text, 2);
            if (!slots.empty()) {
                fail(f.name(m) + " let slot" + slots + " go after a " + what + " (first at frame " +
                     word(p.find("left ")->text, 1) + ")");
            }
            plays_to_the_end(m, "a " + what);
        }
    } else if (row.event == Event::leave) {
        const Process& t = f.proc(row.target);
        const Line* end = t.find("end ");
        if (!end || t.ended_by_tool) fail("the leaver " + f.name(row.target) + " did not leave");
        for (int m = 0; m < f.n; ++m) {
            if (m == row.target) continue;
            if (row.target == 0) {
                // A machine of the base protocol may drop the leaving host by the desync
                // check and play on alone: the other joiner took the notice at an earlier
                // frame, and the host's last inputs carry checks of a match with that one in
                // it. The base protocol's own parting, and it says so.
                const Process& p = f.proc(m);
                if (f.may_part() && strict(row, m) && p.find("desync") && p.find("end ")) continue;
                ends_within(m, rec.event_ms, kLetGoEndsMs, "lost its host to a leave");
            } else if (!parted) {
                plays_to_the_end(m, "the " + what);
            }
        }
    } else if (f.host_decides()) {
        const double limit = is_cut(row.event) ? kCutResolvedMs
                             : row.lossy       ? kPlayOnLossyMs
                                               : kPlayOnMs;
        std::map<int, double> gone;  // slot -> when the host let it go
        for (const Line* l : f.proc(0).all("left ")) {
            const int slot = std::atoi(word(l->text, 2).c_str());
            if (!gone.count(slot)) gone[slot] = l->ms;
        }
        const bool struck = gone.count(row.target) ||
                            (is_cut(row.event) && gone.count(cut_partner(row)));
        if (gone.empty() && row.event == Event::stall8 && !parted && ends.size() == 1 &&
            ends.begin()->second.size() == static_cast<std::size_t>(f.n)) {
            // The stopped machine came back before it was let go: all played on alike.
        } else if (gone.empty()) {
            fail("the host let nobody go after the " + what);
        } else if (!struck) {
            fail("the host let " + f.name(gone.begin()->first) + " go, not the one the " +
                 what + " struck");
        }
        // A departure takes nobody else of ours: only the machine struck (a cut: one of the
        // two) and the machines of the base protocol, which cannot follow it.
        for (const auto& [slot, ms] : gone) {
            const bool struck_one =
                slot == row.target || (is_cut(row.event) && slot == cut_partner(row));
            if (!struck_one && !strict(row, slot)) {
                fail("the host let " + f.name(slot) + " go too, " + seconds(f.after_event(ms)) +
                     " after the " + what);
            }
        }
        for (int m = 0; m < f.n; ++m) {
            if (f.killed(m)) continue;
            const Process& p = f.proc(m);
            if (gone.count(m)) {
                ends_within(m, gone[m], kLetGoEndsMs,
                            "was let go " + seconds(f.after_event(gone[m])) + " after the " +
                                event_name(row.event));
                continue;
            }
            // A machine of the base protocol kept beside the departure plays on alike, or it
            // splits the match (above), or it hangs.
            if (gone.empty() || strict(row, m)) continue;
            const Line* left = p.find("left ");
            if (!left) {
                fail(f.name(m) + " never played on after the " + what);
            } else if (f.after_event(left->ms) > limit) {
                fail(f.name(m) + " played on " + seconds(f.after_event(left->ms)) + " after the " +
                     what + " (limit " + seconds(limit) + ")");
            }
            plays_to_the_end(m, "the " + what);
        }
    } else {
        // The host is gone, stands still, or cannot decide (the base protocol's): each of our
        // machines ends or plays on by itself.
        for (int m = 0; m < f.n; ++m) {
            const Process& p = f.proc(m);
            if (f.killed(m) || strict(row, m) || p.find("end ")) continue;
            // A host that died sends nothing more: its joiners time it out.
            ends_within(m, rec.event_ms, f.killed(0) ? kDeadHostEndsMs : kHostLostEndsMs,
                        "lost its match to the " + what);
            const Line* error = p.find("error ");
            if (f.killed(0) && error && word(error->text, 1) != "connection_timeout") {
                fail(f.name(m) + " lost its dead host with " + error->text);
            }
        }
    }
    return v;
}

}  // namespace departures
