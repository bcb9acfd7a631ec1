// Small value helpers of the library.
#pragma once

// v wrapped into [lo, hi): the remainder keeps the sign of v - lo and is lifted into the range
// when it lies below it by more than the epsilon. An empty range (hi == lo) gives lo.
double cycle(double v, double lo, double hi);
