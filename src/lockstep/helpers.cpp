#include "lockstep/helpers.h"

#include "runtime/real.h"

double cycle(double v, double lo, double hi) {
    const double w = hi - lo;
    if (w == 0) return lo;  // the remainder would be NaN and spread through the menus
    double r = rt::fmod(v - lo, w);
    if (rt::lt(r, 0)) r += w;
    return r + lo;
}
