// The menus and screens' part of the program's start: call once, after game_install.
#pragma once

// Registers the menu objects and installs the menus' answers into the game's hooks.
void frontend_install();
