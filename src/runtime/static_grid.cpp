/*
 * Builds the wall index in two passes over the entries: one counts the entries of each cell,
 * running sums turn the counts into start offsets, and the other copies each entry into every cell
 * its box touches.
 */
#include "runtime/static_grid.h"

namespace rt::detail {

void StaticGrid::reset(const CellLayout& layout) {
    layout_ = layout;
    first_.assign(layout_.count() + 1, 0);
    entries_.clear();
}

void StaticGrid::build(const std::vector<Entry>& entries) {
    const size_t cells = layout_.count();
    auto each_cell = [this](const Box& b, auto&& f) {
        for (int cy = layout_.row(b.top); cy <= layout_.row(b.bottom); ++cy) {
            for (int cx = layout_.col(b.left); cx <= layout_.col(b.right); ++cx) {
                f(layout_.index(cx, cy));
            }
        }
    };
    // Counted, then placed: each cell's entries end up side by side.
    first_.assign(cells + 1, 0);
    // Counting one cell ahead makes the sums yield starts: counts 2, 0, 3 become 0, 2, 2, 5.
    for (const Entry& e : entries) each_cell(e.box, [this](size_t c) { ++first_[c + 1]; });
    for (size_t c = 0; c < cells; ++c) first_[c + 1] += first_[c];
    entries_.resize(static_cast<size_t>(first_[cells]));
    // Write positions advance in a copy, since queries need first_ unchanged.
    std::vector<int> next(first_.begin(), first_.end() - 1);
    for (const Entry& e : entries) {
        each_cell(e.box, [&](size_t c) { entries_[static_cast<size_t>(next[c]++)] = e; });
    }
}

}  // namespace rt::detail
