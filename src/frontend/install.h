// The menus and screens' part of the program's start: call once, after game_install.
#pragma once

// Registers the menu objects and pages, and wraps the game's library handlers with the menus'
// part of a match start and of a lobby error.
void frontend_install();
