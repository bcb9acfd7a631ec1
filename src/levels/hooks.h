// The services a level run takes from the modules built on top of it: score reports and
// challenges (progress). Those modules sit above the levels in the build, so the levels
// cannot call them; each installs its part of these hooks when the program starts. Until a
// hook is installed the level run acts as if the service had nothing to do: no reports, no
// challenge win. The profile (game/profile.h) and the unlock rules (levels/unlocks.h) are
// called directly.
#pragma once

#include <string>

struct levels_hooks {
    // --- Progress ---
    // The optional score reports, run by the level director at room end.
    void (*scrSubmit)() = nullptr;
    void (*scrSubmitCrates)() = nullptr;
    // The challenge win check: every `Crate` becomes a `WinCrate` once the first `Player` is
    // one crate short of goal.
    void (*scrCrateWin)(double goal) = nullptr;
    // The carrier of a won challenge, made by the goal crate for each `Player`.
    void (*challengewin_create)(double x, double y, double level) = nullptr;
};

inline levels_hooks g_levels_hooks;

// The level run's calls through the hooks, each doing nothing (or the plainest thing) when
// unset. The scripts themselves keep their names in the modules that own them.
void levels_submit();
void levels_submit_crates();
void levels_crate_win(double goal);
void levels_challengewin_create(double x, double y, double level);
