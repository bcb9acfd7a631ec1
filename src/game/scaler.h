// `Scaler`: a room object that notes the logical screen and the window scale. It changes
// neither the window nor the view, and nothing reads its variables.
#pragma once

#include "runtime/instance.h"

class Scaler : public rt::Instance {
  public:
    double screen_x = 0, screen_y = 0, screen_w = 240, screen_h = 160, screen_scale = 4;

    void on_create() override { event_user(0); }
    void on_room_start() override { event_user(0); }
    void on_user(int k) override;
    void on_draw() override {}
};
