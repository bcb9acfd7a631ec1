// The menu pages by id, and the table that finds a page's script by its id. One id keys both a
// menu object's page (`menu`) and its stored selections (`menu_opt`).
//
// The pages a build lacks are simply not in the table: changing to one does nothing, and the
// out-of-match menu passes over a missing overlay page. Each page registers itself when the
// menus are installed (menu_pages_register).
#pragma once

#include <string>

class MetaMenu;

enum menu_page_id {
    page_lobby = 63,
    page_host = 64,
    page_join = 65,
    page_connecting = 66,
    page_error = 67,
    page_main = 68,
    page_play = 69,
    page_options = 70,
    page_level = 71,
    page_extras = 72,
};

// What a page answers: the item count to the count call, an item's text to a label call;
// action calls ignore it.
struct MenuReply {
    double count = 0;
    std::string text;
    MenuReply(int n) : count(n) {}
    MenuReply(double n) : count(n) {}
    MenuReply(std::string s) : text(std::move(s)) {}
    MenuReply(const char* s) : text(s) {}
};

// A page: page(self, item, action), run in the menu object's own context.
using menu_page = MenuReply (*)(MetaMenu& self, double item, double action);

void menu_page_register(int id, menu_page page);
// The page of that id, or null when this build has none.
menu_page menu_page_find(int id);

// This pages, registered in the table.
void menu_pages_register();

MenuReply scrMenuMain(MetaMenu& self, double item, double action);
MenuReply scrMenuPlay(MetaMenu& self, double item, double action);
MenuReply scrMenuLevel(MetaMenu& self, double item, double action);
MenuReply scrMenuExtras(MetaMenu& self, double item, double action);
MenuReply scrMenuLobby(MetaMenu& self, double item, double action);
MenuReply scrMenuOptions(MetaMenu& self, double item, double action);
MenuReply scrMenuHost(MetaMenu& self, double item, double action);
MenuReply scrMenuJoin(MetaMenu& self, double item, double action);
MenuReply scrMenuConnecting(MetaMenu& self, double item, double action);
MenuReply scrMenuError(MetaMenu& self, double item, double action);

// The error page's text for a port outside 1 .. 65535 on the host or join page.
constexpr const char* bad_port_text = "Port must be 1-65535.";

class MultiMenu;
// Once per frame of the out-of-match menu: a join under way is saved in settings.ini when the
// host has let this machine into its lobby, and forgotten when it failed or was given up.
void join_settle(MultiMenu& self);

// The control schemes as the pages show them: how many there are, and a scheme's name ("?"
// past the end).
double menu_scheme_count();
std::string menu_scheme_name(double index);

class GameMenu;
// The level select page's hint line: the best score of the level and mode, what unlocks a
// locked level, or, with the cursor on the mode, what unlocks the next mode.
std::string level_select_hint(const GameMenu& self);

// A mode's name: 2 "normal", 3 "SFMT", 4 "ambush", any other "mode" and the number.
std::string scrDiffName(double mode);
// The multiplayer mode's name and marker object: 0 "COOP" / `CoopMode`, 1 "VERSUS" /
// `VersusMode`, any other "???" / `ModeMarker`.
std::string scrMultiModeName();
int scrMultiModeObject();
