// The credits screen (`CreditsNew`, made in the main menu room by the main page's Credits):
// one block of centred text that drifts slowly up under a fixed title bar; Up and Down
// scroll it, Back returns to the main page with its cursor on Credits.
#pragma once

#include <string>

#include "runtime/instance.h"

class CreditsNew : public rt::Instance {
  public:
    std::string mytext;  // the whole credits, lines joined by "#"
    double myy = 220;    // y of the text's top

    void on_create() override;
    void on_step() override;
    void on_draw() override;
};

// The credits' 35 lines: the studio, the roles, the special thanks and the closing line.
std::string credits_text();

void credits_register();
