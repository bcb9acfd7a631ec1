// Scores and the challenge win check the level runs ask of the progress.
#pragma once

// The stored best of a level in a mode: `best` for 2, `bestS` for 3, `bestA` for 4, 0 for any
// other mode (both arguments taken as whole numbers).
double scrLevelScore(double level, double difficulty);

// The challenge win check: once the first `Player` has picked up more than goal - 2 crates
// (so the next one reaches the goal), every `Crate` becomes a `WinCrate` where it stands,
// without Create or Destroy events. Nothing happens without a `Player`.
void scrCrateWin(double goal);
