#include "rows.h"

namespace departures {

const char* event_name(Event e) {
    switch (e) {
        case Event::kill: return "kill";
        case Event::stall2: return "stall 2s";
        case Event::stall45: return "stall 4.5s";
        case Event::stall8: return "stall 8s";
        case Event::cut_one: return "cut 1-way";
        case Event::cut_two: return "cut 2-way";
        case Event::leave: return "leave";
    }
    return "?";
}

int stall_ms(Event e) {
    switch (e) {
        case Event::stall2: return 2000;
        case Event::stall45: return 4500;
        case Event::stall8: return 8000;
        default: return 0;
    }
}

bool is_stall(Event e) {
    return stall_ms(e) > 0;
}

bool is_cut(Event e) {
    return e == Event::cut_one || e == Event::cut_two;
}

int cut_partner(const Row& r) {
    return r.target == 1 ? 2 : 1;
}

bool strict(const Row& r, int m) {
    return r.lineup[static_cast<std::size_t>(m)] == 'S';
}

std::string machine_name(int m) {
    return m == 0 ? "H" : "J" + std::to_string(m);
}

std::vector<Row> table() {
    const Event events[] = {Event::kill,    Event::stall2,  Event::stall45, Event::stall8,
                            Event::cut_one, Event::cut_two, Event::leave};
    // The lineups of three machines, by the kind of the machine at a place: those with `O` at
    // the host's place, with `S` there, and so on.
    const std::vector<std::string> lineups = {"OOO", "OOS", "OSO", "OSS",
                                              "SOO", "SOS", "SSO", "SSS"};
    auto with = [&](int place, char kind) {
        std::vector<std::string> got;
        for (const std::string& l : lineups) {
            if (l[static_cast<std::size_t>(place)] == kind) got.push_back(l);
        }
        return got;
    };
    std::vector<Row> rows;
    for (const bool lossy : {false, true}) {
        // The next lineup to take for each (role, kind): the host's or a joiner's, ours or not.
        int turn[2][2] = {{lossy ? 1 : 0, lossy ? 3 : 0}, {lossy ? 2 : 0, lossy ? 1 : 0}};
        int joiner = lossy ? 2 : 1;
        for (const Event e : events) {
            for (const int role : {0, 1}) {
                for (const char kind : {'O', 'S'}) {
                    Row r;
                    r.event = e;
                    r.lossy = lossy;
                    r.target = role == 0 ? 0 : joiner;
                    const auto fits = with(r.target, kind);
                    int& t = turn[role][kind == 'S'];
                    r.lineup = fits[static_cast<std::size_t>(t++) % fits.size()];
                    rows.push_back(r);
                }
            }
            joiner = 3 - joiner;  // the first and the second joiner in turn
        }
    }
    // Four machines: a death, a cut and a stall among several of each kind, and a leave.
    rows.push_back({0, "OOOO", Event::kill, 2, false, false});
    rows.push_back({0, "OOSO", Event::leave, 1, false, false});
    rows.push_back({0, "OSOS", Event::cut_one, 3, true, false});
    rows.push_back({0, "SOOO", Event::stall45, 0, true, false});
    rows.push_back({0, "OSSO", Event::kill, 0, true, false});
    // Deaths through loss among machines of ours, three and four, and beside one of the base
    // protocol, at the lobby's own short delay: a live machine that lost one of the dead one's
    // last inputs stands still behind it as long as it is silent, and must not go with it;
    // and a host's death, which each joiner times out.
    rows.push_back({0, "OOO", Event::kill, 2, true, false, 0});
    rows.push_back({0, "OOOO", Event::kill, 2, true, false, 0});
    rows.push_back({0, "OOS", Event::kill, 2, true, false, 0});
    rows.push_back({0, "OOO", Event::kill, 0, true, false, 0});
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].id = static_cast<int>(i + 1);
    // The test suite's few rows, with no loss: a death, a cut and a short stall of a joiner
    // of the base protocol among ours, and a leave on purpose beside such machines; a host's
    // stall of 4.5 s survived, a one-way cut between two joiners, and a joiner of the base
    // protocol let go with a machine our host lets go.
    const struct {
        const char* lineup;
        Event event;
        int target;
    } quick[] = {{"OOO", Event::kill, 1},
                 {"OSO", Event::stall2, 2},
                 {"OOO", Event::cut_one, 0},
                 {"SOO", Event::leave, 1},
                 {"OSO", Event::stall45, 0},
                 {"OOO", Event::cut_one, 1},
                 {"OOS", Event::cut_two, 0}};
    for (Row& r : rows) {
        for (const auto& q : quick) {
            r.quick = r.quick || (!r.lossy && r.lineup == q.lineup && r.event == q.event &&
                                  r.target == q.target);
        }
    }
    return rows;
}

}  // namespace departures
