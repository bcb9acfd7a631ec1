/*
 * Looks up a challenge's name and goal text in a fixed table by its number, and builds the name of
 * its room from the same number.
 */
#include "progress/challenge_table.h"

#include <array>

namespace {

// One slot more than there are challenges, so that a challenge's number is also its index.
const std::array<ChallengeEntry, challenge_count + 1> table = {{
    {"", ""},
    {"movement", "collect 5 crates"},
    {"basics", "collect 5 crates#basic enemies"},
    {"let's go", "collect 10 crates#enemies get angry"},
    {"show those skills", "collect 10 crates#20 seconds max"},
    {"five", "collect 10 crates#flying enemies only"},
    {"pyramid of DOOMMM", "collect 7 crates#big and normal enemies"},
    {"pacifist", "collect 5 crates#no shooting"},
    {"complex complex", "collect 10 crates#enemy rows too"},
    {"nerd dress like a ninja", "collect 10 crates#katana only"},
    {"DO IT", "collect 6 crates#SFMT difficulty >:)"},
    {"quickdraw", "collect 10 crates#revolver only#don't miss"},
    {"???", "save the crate"},
}};

}  // namespace

const ChallengeEntry& challenge_table(int n) {
    // A number outside 1 to 12 falls back to entry 0, so the reference is valid for every int: 13
    // and -1 both give entry 0.
    return table[n >= 1 && n <= challenge_count ? static_cast<std::size_t>(n) : 0];
}

std::string challenge_room_name(int n) {
    return std::string("Challenge") + (n < 10 ? "0" : "") + std::to_string(n);
}
