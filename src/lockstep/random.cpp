#include "lockstep/random.h"

#include <cmath>
#include <cstdint>

#include "lockstep/globals.h"
#include "runtime/clock.h"
#include "runtime/random.h"
#include "runtime/real.h"

double dp_random() {
    if (dp_funcValid(g_dp_random_next)) return g_dp_random_next();
    return rt::random(1);
}

void dp_randomSetSeed(double seed) {
    if (dp_funcValid(g_dp_random_set_seed)) {
        g_dp_random_set_seed(seed);
        return;
    }
    // The runtime reduces any whole number into its seed range; a value no integer can hold
    // (from a faulty message, say) seeds as 0 instead of overflowing the conversion.
    const bool whole = std::isfinite(seed) && std::fabs(seed) < 9e18;
    rt::random_set_seed(whole ? static_cast<std::int64_t>(seed) : 0);
}

void dp_randomize() {
    double t = rt::date_current_datetime();
    t = t * 60;
    t = t * 60;
    t = t * 24;
    double s = rt::round(t);
    s = rt::fmod(s, 2147483646);
    if (s < 0) s += 2147483646;
    dp_randomSetSeed(s + 1);
}
