// The uniform choice of a crate's weapon and of a random character, by exactly one draw of
// the shared generator: among the eligible candidates, m of them in their order, a draw r in
// [0, m) gives the (m - floor(r))-th, so the smallest draws give the last ones. With none
// eligible the draw is made all the same and the answer is `none`. Every machine of a match
// maps draws to answers alike.
#pragma once

#include <span>

#include "runtime/random.h"
#include "runtime/real.h"

// True when v equals one of the exclusions (within the epsilon).
inline bool draw_choice_excluded(double v, std::span<const double> exclude) {
    for (double e : exclude) {
        if (rt::eq(v, e)) return true;
    }
    return false;
}

template <class Eligible>
double draw_choice(std::span<const double> candidates, Eligible eligible, double none) {
    double m = 0;
    for (double c : candidates) {
        if (eligible(c)) m += 1;
    }
    double k = m - rt::floor(rt::random(m));
    for (double c : candidates) {
        if (!eligible(c)) continue;
        k -= 1;
        if (rt::le(k, 0)) return c;
    }
    return none;
}
