/*
 * Turns the game record into a fixed 53-byte progress record and back, and merges peers' records
 * into the game record. On the first merge the player's own progress is copied to g_own, and a
 * filled g_own marks the merged state: without it, progress_own, its update and its restore have
 * no effect. progress_own reports that copy plus the crates counted since, progress_own_update
 * stores new unlocks in it, and progress_own_restore ends the merged state by loading the profile
 * again.
 */
#include "game/progress_record.h"

#include <optional>

#include "game/characters.h"
#include "game/profile.h"
#include "game/trace.h"
#include "game/uber_cont.h"
#include "game/weapons.h"
#include "runtime/buffer.h"
#include "runtime/real.h"
#include "runtime/strings.h"
#include "runtime/world.h"

namespace {

// The player's own progress while peers' records are merged, and the game record's crate
// total just after the last merge (crates counted since then are added to the own total).
std::optional<ProgressRecord> g_own;
double g_crates_at_merge = 0;

// The record is what machines tell each other, so its bits follow the fixed orders, not tables
// a machine builds: character bit k is the k-th of the selectable order, weapon bit w weapon w.
constexpr int record_weapons = weapon_ids - 1;  // 1 .. 15

int char_bit(double id) {
    for (int k = 0; k < selectable_count; ++k) {
        if (selectable_order[k] == id) return k;
    }
    return -1;
}

// The range test comes before the cast, so the cast and the later shift stay within bounds; 2.5 is
// refused because it does not equal its whole part 2.
bool weapon_id(double id) {
    return id >= 1 && id <= record_weapons && id == static_cast<int>(id);
}

}  // namespace

bool ProgressRecord::has_char(double id) const {
    const int k = char_bit(id);
    return k >= 0 && (char_bits >> k) & 1u;
}

bool ProgressRecord::has_weapon(double id) const {
    return weapon_id(id) && (weapon_bits >> static_cast<int>(id)) & 1u;
}

void ProgressRecord::set_char(double id) {
    const int k = char_bit(id);
    if (k >= 0) char_bits |= 1u << k;
}

void ProgressRecord::set_weapon(double id) {
    if (weapon_id(id)) weapon_bits |= 1u << static_cast<int>(id);
}

ProgressRecord progress_record_of(const UberCont& c) {
    ProgressRecord r;
    r.crates = c.crates;
    r.levelmax = c.levelmax;
    r.official = rt::truthy(c.official) ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        r.modemax[i] = c.modemax.get(i);
        r.best[i] = c.best.get(i);
        r.bestS[i] = c.bestS.get(i);
        r.bestA[i] = c.bestA.get(i);
    }
    for (int k = 0; k < selectable_count; ++k) {
        if (rt::truthy(c.gotchar.get(selectable_order[k]))) r.char_bits |= 1u << k;
    }
    for (int w = 1; w <= record_weapons; ++w) {
        if (rt::truthy(c.gotwep.get(w))) r.weapon_bits |= 1u << w;
    }
    return r;
}

// The order and widths must match progress_record_read field for field: 4 + 1 + 1 bytes, three
// levels of 13 bytes each and two bit sets of 4 make 6 + 39 + 8 = 53.
void progress_record_write(int b, const ProgressRecord& r) {
    rt::buffer_write(b, rt::buffer_u32, r.crates);
    rt::buffer_write(b, rt::buffer_u8, r.levelmax);
    rt::buffer_write(b, rt::buffer_bool, r.official);
    for (int i = 0; i < 3; ++i) {
        rt::buffer_write(b, rt::buffer_u8, r.modemax[i]);
        rt::buffer_write(b, rt::buffer_u32, r.best[i]);
        rt::buffer_write(b, rt::buffer_u32, r.bestS[i]);
        rt::buffer_write(b, rt::buffer_u32, r.bestA[i]);
    }
    rt::buffer_write(b, rt::buffer_u32, r.char_bits);
    rt::buffer_write(b, rt::buffer_u32, r.weapon_bits);
}

std::optional<ProgressRecord> progress_record_read(int b, double size) {
    const int at = rt::buffer_tell(b);
    // Tested before any read, so a refused record leaves the position where it was. A buffer of 60
    // bytes at position 10 has 50 left, too few.
    if (!(size - at >= progress_record_size)) {
        trace("A progress record of " + rt::string(rt::max(0, size - at)) + " bytes, not " +
              rt::string(progress_record_size) + ", is ignored");
        return std::nullopt;
    }
    ProgressRecord r;
    r.crates = rt::buffer_read(b, rt::buffer_u32);
    r.levelmax = rt::buffer_read(b, rt::buffer_u8);
    r.official = rt::buffer_read(b, rt::buffer_bool);
    for (int i = 0; i < 3; ++i) {
        r.modemax[i] = rt::buffer_read(b, rt::buffer_u8);
        r.best[i] = rt::buffer_read(b, rt::buffer_u32);
        r.bestS[i] = rt::buffer_read(b, rt::buffer_u32);
        r.bestA[i] = rt::buffer_read(b, rt::buffer_u32);
    }
    r.char_bits = static_cast<std::uint32_t>(rt::buffer_read(b, rt::buffer_u32));
    r.weapon_bits = static_cast<std::uint32_t>(rt::buffer_read(b, rt::buffer_u32));
    // Three areas and three modes per level: a record claiming more would offer levels and
    // modes that do not exist.
    bool clamped = !(r.levelmax <= 2);
    r.levelmax = rt::clamp(r.levelmax, 0, 2);
    for (double& m : r.modemax) {
        // Judged before the clamp changes the value, and gathered in one flag so that a record
        // gives at most one clamp trace; a modemax of 0 becomes 1.
        clamped = clamped || m < 1 || m > 3;
        m = rt::clamp(m, 1, 3);
    }
    if (clamped) trace("A progress record with areas or modes the game does not have is clamped");
    return r;
}

void progress_record_merge(UberCont& c, const ProgressRecord& peer) {
    // Must come before the first change to c, and only once: at a second peer, c already holds the
    // first peer's unlocks.
    if (!g_own) g_own = progress_record_of(c);
    // The larger total, not the sum, so merging the same record twice changes nothing.
    c.crates = rt::max(c.crates, peer.crates);
    c.levelmax = rt::max(c.levelmax, peer.levelmax);
    if (rt::truthy(peer.official)) c.official = 1;
    for (int i = 0; i < 3; ++i) {
        c.modemax.set(i, rt::max(c.modemax.get(i), peer.modemax[i]));
        c.best.set(i, rt::max(c.best.get(i), peer.best[i]));
        c.bestS.set(i, rt::max(c.bestS.get(i), peer.bestS[i]));
        c.bestA.set(i, rt::max(c.bestA.get(i), peer.bestA[i]));
    }
    for (int k = 0; k < selectable_count; ++k) {
        if ((peer.char_bits >> k) & 1u) c.gotchar.set(selectable_order[k], 1);
    }
    for (int w = 1; w <= record_weapons; ++w) {
        if ((peer.weapon_bits >> w) & 1u) c.gotwep.set(w, 1);
    }
    c.unlocks = unlock_count(c);
    g_crates_at_merge = c.crates;
}

void scrGameBuffer(int buffer, bool write) {
    UberCont* c = rt::first<UberCont>();
    if (write) {
        // Without a game record the default one still goes out, so the reader finds its 53 bytes.
        progress_record_write(buffer, c ? progress_record_of(*c) : ProgressRecord{});
        return;
    }
    const std::optional<ProgressRecord> r = progress_record_read(buffer, rt::buffer_get_size(buffer));
    if (r && c) progress_record_merge(*c, *r);
}

std::optional<ProgressRecord> progress_own() {
    if (!g_own) return std::nullopt;
    ProgressRecord own = *g_own;
    // With own crates 100 and a peer's 250, the merge leaves 250; three crates later the record
    // holds 253 and the own total is 100 + 3 = 103.
    if (const UberCont* c = rt::first<UberCont>()) own.crates += c->crates - g_crates_at_merge;
    return own;
}

void progress_own_update(const ProgressRecord& own) {
    if (!g_own) return;
    // The stored crate total stays as it was, since progress_own adds the later crates itself;
    // storing its 103 would give 106 next time.
    const double crates = g_own->crates;
    *g_own = own;
    g_own->crates = crates;
}

void progress_own_restore() {
    if (!g_own) return;
    g_own.reset();
    UberCont* c = rt::first<UberCont>();
    if (!c) return;
    // The minutes played are the player's own; the other totals counted every player's crates,
    // kills and deaths and are left with the match.
    const double mins = c->mins, lastlevel = c->lastlevel;
    scrGameLoad();
    // Done after the load, which overwrites both fields. Minutes above the stored ones now differ
    // from the snapshot scrGameLoad took, so profile_totals_keep can find them.
    c->mins = rt::max(c->mins, mins);
    c->lastlevel = lastlevel;
    trace("The online match is over: the progress is this player's own again");
}

// Leaves the game record as it is, merged values included.
void progress_own_reset() {
    g_own.reset();
    g_crates_at_merge = 0;
}
