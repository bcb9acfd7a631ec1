// The game window and the display, seen from the game. A window backend (SDL) installs itself;
// without one (headless) the window is a set of values: the display is 1920 x 1080, size,
// position, full screen and caption are kept as set and read back at once.
#pragma once

#include <string>

#include "runtime/devices.h"

namespace rt {

void window_set_size(int width, int height);  // each at least 1
void window_set_position(int x, int y);
// Centres the window on the display: ((display - window) >> 1) on each axis, so a window
// larger than the display lands at a negative position.
void window_center();
void window_set_fullscreen(bool full);
bool window_get_fullscreen();
// In full screen the window covers the display and reports the display's size.
int window_get_width();
int window_get_height();
int window_get_x();
int window_get_y();
void window_set_caption(const std::string& caption);
std::string window_get_caption();
int display_get_width();
int display_get_height();

// The pointer in the coordinates of the GUI layer (display_set_gui_size; 240 x 160 unless
// set): through the rectangle of the drawn picture in the window (application_get_position).
// While that rectangle is empty (a minimised window) the last value stands. Every device reads
// the one pointer.
double device_mouse_x_to_gui(int device);
double device_mouse_y_to_gui(int device);

// Where a picture of pw x ph pixels lands in a window of ww x wh: scaled by the largest whole
// number that fits, centred; the rest of the window is border. A window smaller than the
// picture shows the whole picture scaled down to fit. Empty when the window has no area.
AppRect picture_rect(int ww, int wh, int pw, int ph);

// What a window backend provides.
struct WindowSystem {
    virtual ~WindowSystem() = default;
    virtual void set_size(int width, int height) = 0;
    virtual void set_position(int x, int y) = 0;
    virtual void set_fullscreen(bool full) = 0;
    virtual bool fullscreen() = 0;
    virtual int width() = 0;
    virtual int height() = 0;
    virtual int x() = 0;
    virtual int y() = 0;
    virtual void set_caption(const std::string& caption) = 0;
    virtual int display_width() = 0;
    virtual int display_height() = 0;
};
// Installs a window backend; null goes back to the headless values.
void window_set_system(WindowSystem* system);
// The headless display size (tests; a configured stand-in).
void window_headless_display(int width, int height);
// The headless window back to its start: 240 x 160, centred, windowed, captioned "Firepit".
void window_headless_reset();

}  // namespace rt
