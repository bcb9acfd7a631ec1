// The services a level run takes from the modules built on top of it: text drawing (menus
// and screens) and the profile, unlocks, score reports and challenges (progress). Those
// modules sit above the levels in the build, so the levels cannot call them; each installs its
// part of these hooks when the program starts. Until a hook is installed the level run acts as
// if the service had nothing to do: no unlocks, no reports, no challenge win, plain text.
#pragma once

#include <string>

struct levels_hooks {
    // --- Text drawing ---
    // Pops the text state pushed by the last draw_set_text and applies the one below it.
    void (*draw_reset_text)() = nullptr;
    void (*draw_set_color_alpha)(int colour, double alpha) = nullptr;

    // --- Profile and progress ---
    // The stored best of a level in a mode (2 best, 3 bestS, 4 bestA; 0 for other modes).
    double (*scrLevelScore)(double level, double difficulty) = nullptr;
    // The end-of-run unlock rules: grants, profile keys and one announcement box per unlock.
    void (*scrUnlockCheck)() = nullptr;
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
void levels_draw_set_text(int font, int halign = 0, int valign = 0);
void levels_draw_text_shadow(double x, double y, const std::string& text, double offset = 1);
void levels_draw_reset_text();
void levels_draw_set_color_alpha(int colour, double alpha = 1);
// Unset: the record's own best of the level and mode, 0 for other modes.
double levels_level_score(double level, double difficulty);
void levels_unlock_check();
void levels_submit();
void levels_submit_crates();
void levels_crate_win(double goal);
void levels_challengewin_create(double x, double y, double level);
// `scrGameSaveInt`: one whole-number key of the profile, through the game's profile hook.
void levels_save_int(const std::string& section, const std::string& key, double value);
