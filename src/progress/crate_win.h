// The challenge win check the level runs ask of the progress.
#pragma once

// Once the first `Player` has picked up more than goal - 2 crates (so the next one reaches the
// goal), every `Crate` becomes a `WinCrate` where it stands, without Create or Destroy events.
// Nothing happens without a `Player`.
void scrCrateWin(double goal);
