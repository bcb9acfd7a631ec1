/*
 * Carries the player's progress between the ini file and the UberCont record in memory. Loading
 * reads the whole file in one open and close, brings numbers into their ranges and takes a
 * snapshot of the lifetime totals; later saves go out by single key, or as one block for the
 * totals. The snapshot, g_totals_on_file, lets profile_totals_keep skip the disk when no total has
 * changed. The read helpers work on whichever ini file is open, so they may run only between
 * ini_open and ini_close.
 */
#include "game/profile.h"

#include <array>
#include <cmath>

#include "game/globals.h"
#include "game/ini_typed.h"
#include "game/setup_buffer.h"
#include "game/start.h"
#include "game/trace.h"
#include "game/uber_cont.h"
#include "lockstep/globals.h"
#include "lockstep/queries.h"
#include "runtime/ini.h"
#include "runtime/real.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

// The lifetime totals as the profile file holds them (as last loaded or written).
using Totals = std::array<double, 18>;
Totals g_totals_on_file{};

// Packs the counts into one array so that a single comparison covers all 18. Slots 0 to 3 hold the
// general totals, kill 1..6 lands in 4..9 and death 1..8 in 10..17; a further total needs a larger
// array and its own slot.
Totals totals_of(const UberCont& c) {
    Totals t{c.crates, c.kills, c.deaths, c.mins};
    for (int i = 1; i <= 6; ++i) t[3 + i] = c.kill.get(i);
    for (int i = 1; i <= 8; ++i) t[9 + i] = c.death.get(i);
    return t;
}

// The largest count the progress record can carry to a peer.
constexpr double count_max = 4294967295.0;

// The characters in the order the profile lists them, and those a new profile owns.
constexpr std::array<int, 10> profile_chars = {5, 1, 2, 4, 6, 9, 12, 11, 3, 7};
bool char_owned_from_start(int id) {
    return id == 1 || id == 2 || id == 5;
}
bool weapon_owned_from_start(int id) {
    return id == 1 || id == 2 || id == 3 || id == 6 || id == 11;
}
// The weapons a profile can own: the five of a new profile and the eight the crate totals
// unlock. Weapons 12 and 15 have no rule that grants them.
constexpr std::array<int, 13> earnable_weapons = {1, 2, 3, 6, 11, 4, 8, 9, 7, 13, 5, 10, 14};

// A whole number read from the open profile, brought into lo..hi with a trace line when it
// lies outside (a hand edit or a damaged file).
double read_ranged(const std::string& section, const std::string& key, double def, double lo,
                   double hi) {
    const double v = ini_read_int(section, key, def);
    if (v >= lo && v <= hi) return v;
    // With levelmax in 0..2, a stored 7 becomes 2 and a stored -1 becomes 0. The trace reads the
    // key again as text, so it shows what the file holds rather than the parsed number.
    const double kept = v < lo ? lo : hi;
    trace(g_game_save_ini + ": [" + section + "] " + key + "=" +
          trace_quote(rt::ini_read_string(section, key, "")) + " is out of range; " +
          rt::string(kept) + " stands in");
    return kept;
}

double read_count(const std::string& section, const std::string& key) {
    return read_ranged(section, key, 0, 0, count_max);
}

// The name as the name entry would have taken it; a shorter one than it accepts is no name.
std::string name_checked(const std::string& stored) {
    std::string name = name_entry_filter(stored);
    if (rt::string_length(name) < 2) name = "";
    // Compared after the length test, so a name of one letter, now empty, is reported too.
    if (name != stored) {
        trace(g_game_save_ini + ": [profile] name=" + trace_quote(stored) +
              " is not a name the name entry takes; " +
              (name.empty() ? std::string("the name is asked again") : "\"" + name + "\" stands in"));
    }
    return name;
}

void read_record(UberCont& c) {
    c.crates = read_count("general", "crates");
    c.kills = read_count("general", "kills");
    c.deaths = read_count("general", "deaths");
    c.mins = read_count("general", "mins");
    c.levelmax = read_ranged("general", "levelmax", 0, 0, 2);
    // The last level is not read from the file, so each load starts it at 0; progress_own_restore
    // puts the running value back afterwards.
    c.lastlevel = 0;
    c.official = ini_read_bool("general", "official", 0);
    for (int i = 1; i <= 6; ++i) c.kill.set(i, read_count("kills", rt::string(i)));
    for (int i = 1; i <= 8; ++i) c.death.set(i, read_count("deaths", rt::string(i)));
    for (int i = 0; i <= 2; ++i) {
        const std::string s = "level" + rt::string(i);
        c.modemax.set(i, read_ranged(s, "modemax", 1, 1, 3));
        c.plays.set(i, read_count(s, "plays"));
        c.best.set(i, read_count(s, "best"));
        c.bestS.set(i, read_count(s, "bestS"));
        c.bestA.set(i, read_count(s, "bestA"));
    }
    for (int id : profile_chars) {
        c.gotchar.set(id, ini_read_bool("char", rt::string(id), char_owned_from_start(id) ? 1 : 0));
    }
    for (int id = 1; id <= 15; ++id) {
        c.gotwep.set(id, ini_read_bool("weapon", rt::string(id), weapon_owned_from_start(id) ? 1 : 0));
    }
    // Must follow the reads of levelmax, modemax, gotchar and gotwep, which the count is made
    // from.
    c.unlocks = unlock_count(c);
    // The snapshot takes the values already brought into range, so a correction alone does not
    // make profile_totals_keep write.
    g_totals_on_file = totals_of(c);
}

}  // namespace

void scrGameLoad() {
    rt::ini_open(g_game_save_ini);
    const std::string name = name_checked(rt::ini_read_string("profile", "name", ""));
    g_dp_player_local_alias = name;
    if (UberCont* c = rt::first<UberCont>()) {
        c->name = name;
        const double stored = ini_read_int("profile", "char", -1);
        c->char_ = character_choice_checked(stored);
        if (c->char_ != stored) {
            trace(g_game_save_ini + ": [profile] char=" + rt::string(stored) +
                  " is no character a player can choose; a random one stands in");
        }
        read_record(*c);
    }
    rt::ini_close();
}

void scrGameSaveString(const std::string& section, const std::string& key,
                       const std::string& text) {
    rt::ini_open(g_game_save_ini);
    rt::ini_write_string(section, key, text);
    rt::ini_close();
}

void scrGameSaveInt(const std::string& section, const std::string& key, double value) {
    rt::ini_open(g_game_save_ini);
    ini_write_int(section, key, value);
    rt::ini_close();
}

void scrGameSaveBool(const std::string& section, const std::string& key, double value) {
    rt::ini_open(g_game_save_ini);
    ini_write_bool(section, key, value);
    rt::ini_close();
}

// Writes whatever the record holds, without asking about name or online state; profile_totals_keep
// makes those checks first.
void profile_totals_write() {
    const UberCont* c = rt::first<UberCont>();
    if (!c) return;
    rt::ini_open(g_game_save_ini);
    ini_write_int("general", "crates", c->crates);
    ini_write_int("general", "kills", c->kills);
    ini_write_int("general", "deaths", c->deaths);
    ini_write_int("general", "mins", c->mins);
    for (int i = 1; i <= 6; ++i) ini_write_int("kills", rt::string(i), c->kill.get(i));
    for (int i = 1; i <= 8; ++i) ini_write_int("deaths", rt::string(i), c->death.get(i));
    rt::ini_close();
    // Without this, profile_totals_keep would find the same difference again and rewrite the file
    // on every call.
    g_totals_on_file = totals_of(*c);
}

void profile_totals_keep() {
    const UberCont* c = rt::first<UberCont>();
    if (!c || c->name.empty() || dp_get_is_online()) return;
    if (totals_of(*c) != g_totals_on_file) profile_totals_write();
}

ModeBests mode_bests(UberCont& record, double mode) {
    const double whole = std::trunc(mode);
    if (whole == 2) return {&record.best, "best"};
    if (whole == 3) return {&record.bestS, "bestS"};
    if (whole == 4) return {&record.bestA, "bestA"};
    return {};
}

double scrLevelScore(double level, double difficulty) {
    UberCont* uc = rt::first<UberCont>();
    if (!uc) return 0;
    const ModeBests bests = mode_bests(*uc, difficulty);
    return bests.scores ? bests.scores->get(std::trunc(level)) : 0;
}

double unlock_count(const UberCont& record) {
    double n = 0;
    for (int id : profile_chars) n += rt::truthy(record.gotchar.get(id)) ? 1 : 0;
    for (int id : earnable_weapons) n += rt::truthy(record.gotwep.get(id)) ? 1 : 0;
    n += rt::clamp(record.levelmax, 0, 2);
    // The first mode of a level is no unlock, hence the 1 taken off: levelmax 1 with modemax 3, 1
    // and 1 adds 1 + 2 + 0 + 0 = 3.
    for (int i = 0; i <= 2; ++i) n += rt::clamp(record.modemax.get(i), 1, 3) - 1;
    return n;
}
