// The menu objects. `MetaMenu` is the parent of every menu and carries the menu record the
// engine works on (menu_engine.h); `MultiMenu` is the menu outside a match, in the main menu
// room, and shows the connecting, lobby and error pages over its own page while the library is
// in those states; `GameMenu` is the menu inside a match, which starts on the level select page
// and sends this machine's setup message once per match.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "runtime/instance.h"

class MetaMenu : public rt::Instance {
  public:
    // --- Kept from frame to frame ---
    int menu = -1;                  // the object's own page (a page id, menu_pages.h)
    std::map<int, double> menu_opt;  // page id -> selected item on that page
    double menu_changed = 1;        // 1 for the first engine frame on a page
    double menu_caret = 0;          // ms origin of a text field's caret blink
    double noinput = 2;             // coming frames whose input is ignored
    std::string error;              // "" = none; otherwise the error page shows it

    // --- Set by the engine every frame, and by the page it calls ---
    std::string menu_caption;
    std::string menu_hint;
    double menu_x = 0;
    std::optional<double> menu_y;  // unset until the page or the engine's centring sets it
    double menu_frame_y0 = 0;      // the band's top and bottom around its smoothed y
    double menu_frame_y1 = 18;
    int menu_color = 16777215;
    double menu_advance = 0;  // Confirm on a selector or inactive item moves the cursor on
    double menu_type = 0;     // the kind of the item being labelled (menu_engine.h)
    bool menu_selected = false;
    int curr_type = -1;  // the kind of the selected item this frame; -1 none

    void on_draw() override {}
};

class MultiMenu : public MetaMenu {
  public:
    double host_port = 5394;
    std::string join_url = "127.0.0.1";
    double join_port = 5394;
    double reset_in = 5;  // Confirms still needed on the options page's DELETE DATA
    // The address and port of a join under way, saved once the host lets this machine in.
    struct JoinTarget {
        std::string url;
        double port = 0;
    };
    std::optional<JoinTarget> join_pending;

    void on_create() override;
    void on_draw() override;
};

class GameMenu : public MetaMenu {
  public:
    double level = 0;  // the level shown on the level select page

    void on_create() override;
    void on_alarm(int k) override;
    void on_draw() override;
};

// A text for the next out-of-match menu made to show on its error page: a match that ended
// under this machine left the menus that could show it.
void menu_notice_keep(const std::string& text);

void menu_objects_register();
