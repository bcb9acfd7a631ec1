// The progress record: what one machine tells the others of its player's progress when an
// online match starts, inside its setup message, so that the match is played with the union
// of the players' unlocks and everyone sees everyone's best scores. 53 bytes, little-endian:
//   u32 crates (lifetime total), u8 levelmax, bool official,
//   per level 0..2: u8 modemax, u32 best, u32 bestS, u32 bestA,
//   u32 character bits (bit k: the k-th character of the selectable order is unlocked),
//   u32 weapon bits (bit w: weapon w, 1..15, is unlocked).
//
// A received record merges into the game record without ever lowering a number or clearing a
// flag, and only in memory: the player's own progress is kept aside, the unlock rules judge
// the player by it, and when the online match is over the record comes back from the profile.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

class UberCont;

constexpr int progress_record_size = 53;

struct ProgressRecord {
    double crates = 0;
    double levelmax = 0;
    double official = 0;
    std::array<double, 3> modemax{1, 1, 1};
    std::array<double, 3> best{}, bestS{}, bestA{};
    std::uint32_t char_bits = 0;
    std::uint32_t weapon_bits = 0;

    bool has_char(double id) const;
    bool has_weapon(double id) const;
    void set_char(double id);
    void set_weapon(double id);
};

// The record of what the game record holds.
ProgressRecord progress_record_of(const UberCont& record);
// The 53 bytes at the buffer's position.
void progress_record_write(int buffer, const ProgressRecord& record);
// The record at the buffer's position, when `size` (the bytes the buffer holds) leaves all 53
// there; nothing otherwise. Levels and modes beyond the game's are brought into its ranges.
std::optional<ProgressRecord> progress_record_read(int buffer, double size);
// Merges a peer's record (or this machine's own, which changes nothing): the larger number,
// the union of the flags. The first merge of a match keeps the player's own progress aside.
void progress_record_merge(UberCont& record, const ProgressRecord& peer);

// `scrGameBuffer`: write appends this machine's record at the buffer's position; read merges
// the record at the position when the buffer holds all of it. The position ends after it.
void scrGameBuffer(int buffer, bool write);

// While peers' records are merged into the game record: the player's own progress, with the
// crates counted since the merge added to its crate total. Nothing otherwise.
std::optional<ProgressRecord> progress_own();
// Keeps what the unlock rules granted the player during the merged match in its own progress.
void progress_own_update(const ProgressRecord& own);
// Once the online match is over (this machine no longer plays online): the game record reads
// the player's own progress back from the profile, so nothing a peer brought stays.
void progress_own_restore();
// Forgets the kept progress without reading the profile (a program restart).
void progress_own_reset();
