// The twelve challenges (`challenge_table`): a name and a goal text each, numbered 1 to 12.
// "#" in a goal text breaks the line when drawn. The texts only describe the challenges; the
// goals, enemies and weapon rules themselves belong to the challenge rooms.
#pragma once

#include <string>

constexpr int challenge_count = 12;

struct ChallengeEntry {
    const char* name;
    const char* text;
};

// Entry n (1 to challenge_count) of the table; entry 0 is not used.
const ChallengeEntry& challenge_table(int n);

// The room of challenge n: "Challenge" and n in two digits ("Challenge04").
std::string challenge_room_name(int n);
