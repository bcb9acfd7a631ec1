// Small helpers the benchmarks that time things by hand share: two or more things measured in
// turn are compared by the medians of their times.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

// The middle value (the upper one of an even count); 0 when there is none.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The seconds f takes, on the steady clock.
template <class F>
double seconds_of(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace bench
