// Quantisation: axis and position values to the integers that travel between peers, and back.
// Every peer plays the decoded values, so these rules fix what every machine sees.
#include <algorithm>

#include "input/globals.h"
#include "lockstep/state.h"
#include "runtime/real.h"

namespace {

double table(const std::vector<double>& t, size_t i, double missing) {
    return i < t.size() ? t[i] : missing;
}

// The nearest integer, halves to even, held in the signed 32-bit range.
double nearest(double x) {
    return rt::clamp(rt::round(x), -2147483648.0, 2147483647.0);
}

}  // namespace

void dp_state_netSet(dp_state& s) {
    for (size_t i = std::min(s.axes.size(), s.netAxes.size()); i-- > 0;) {
        s.netAxes[i] = nearest(s.axes[i] * table(g_dp_axis_steps, i, 100));
    }
    for (size_t i = std::min(s.positions.size(), s.netPositions.size()); i-- > 0;) {
        const double min = table(g_dp_pos_min, i, 0);
        s.netPositions[i] = nearest((s.positions[i] - min) * table(g_dp_pos_steps, i, 1));
    }
}

void dp_state_netRead(dp_state& s) {
    for (size_t i = std::min(s.axes.size(), s.netAxes.size()); i-- > 0;) {
        s.axes[i] = s.netAxes[i] / table(g_dp_axis_steps, i, 100);
    }
    for (size_t i = std::min(s.positions.size(), s.netPositions.size()); i-- > 0;) {
        const double min = table(g_dp_pos_min, i, 0);
        const double max = table(g_dp_pos_max, i, 0);
        s.positions[i] = rt::clamp(s.netPositions[i] / table(g_dp_pos_steps, i, 1) + min, min, max);
    }
}
