// The menu engine: every menu is drawn and driven anew in each Draw event of its object. The
// engine asks the page for its item count and each item's text, lays the items out as a
// centred column under a caption, glides a dark band to the selected item, writes a hint in
// the lower right corner, and turns the frame's menu buttons (the menu player's: slot 0 outside
// a match, the first occupied slot inside one) into calls back into the page.
//
// The page protocol, page(self, item, action):
//   (-1, 0)  count call, first in each frame: may set the layout fields; returns the count
//   (i, 0)   label call, each item in order: may set menu_type and menu_color; returns its text
//   (-1, 1)  Back pressed
//   (i, 1)   Confirm on button i; every frame, the update of the focused text field i
//   (i, -1)  text field i gains focus
//   (i, ±1)  selector i stepped left or right
#pragma once

#include <string>

class MetaMenu;

// Item kinds (`menu_type`).
constexpr int item_inactive = -1;
constexpr int item_button = 0;
constexpr int item_selector = 1;   // drawn "< text >" while selected; Left / Right step it
constexpr int item_textfield = 2;  // drawn with a blinking caret; takes the typed text

// One frame of the menu for the page (a page id, menu_pages.h). An unknown page draws nothing.
void scrMenuHandle(MetaMenu& self, int page);
// Switches the object to the page, with the cursor on its first item; false when the object
// is already on it, or this build has no such page.
bool scrMenuChange(MetaMenu& self, int page);
// Replaces the menu object by a new instance of obj at its place; the new instance's id. An
// object this build lacks leaves the menu as it is (rt::noone).
int scrMenuTransit(MetaMenu& self, int obj);

// The label head + name + tail for the item being labelled (its kind set), as it fits on the
// screen: an item too wide for the menu font is written in the small font, and where even that
// is too wide the name is cut and "..." stands for the rest (for the end kept, "..." and the
// name's end). Only the label is cut: the name stays as it is.
std::string menu_label_fit(const MetaMenu& self, const std::string& head, const std::string& name,
                           const std::string& tail, bool keep_end = false);
// The same for a caption: head + name + tail, the name cut so that the whole fits the screen.
std::string menu_text_fit(const std::string& head, const std::string& name, const std::string& tail);
