/*
 * Searches for a spot by moving the instance itself: each candidate is written to its x and y,
 * then the caller's test is asked about it.
 */
#include "levels/placement.h"

namespace {

bool scan(rt::Instance& self, rt::FunctionRef<bool()> test, const ScanArea& area) {
    for (double y = area.top; y < area.bottom; y += place_scan_step) {
        // The right edge is excluded: from 0 to 10 the columns tried are 0, 4 and 8.
        for (double x = area.left; x < area.right; x += place_scan_step) {
            self.x = x;
            self.y = y;
            // Leaves self on the matching spot, which is how the position reaches the caller.
            if (test()) return true;
        }
    }
    return false;
}

}  // namespace

Placed place_bounded(rt::Instance& self, rt::FunctionRef<void()> draw,
                     rt::FunctionRef<bool()> fits, rt::FunctionRef<bool()> loose,
                     const ScanArea& area) {
    for (int i = 0; i < place_tries; ++i) {
        draw();
        if (fits()) return Placed::drawn;
    }
    // Saved because a failed scan leaves self on the last grid point it tried.
    const double last_x = self.x, last_y = self.y;
    if (scan(self, fits, area)) return Placed::scanned;
    if (scan(self, loose, area)) return Placed::loose;
    self.x = last_x;
    self.y = last_y;
    return Placed::stuck;
}
