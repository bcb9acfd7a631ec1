#include "runtime/spatial.h"

#include <algorithm>

#include "runtime/instance_access.h"

namespace rt::detail {

namespace {
// Enough cells for a fine index of any room the game has, few enough that a huge room costs
// no more memory than a few hundred kilobytes.
constexpr long long kMaxCells = 1 << 16;
}  // namespace

InstanceState& Grid::state_of(Instance* p) {
    return Access::state(*p);
}

void Grid::reset(int room_width, int room_height) {
    const long long w = std::max(1, room_width), h = std::max(1, room_height);
    cell_size_ = 16;
    while (((w + cell_size_ - 1) / cell_size_) * ((h + cell_size_ - 1) / cell_size_) > kMaxCells) {
        cell_size_ *= 2;
    }
    cols_ = static_cast<int>((w + cell_size_ - 1) / cell_size_);
    rows_ = static_cast<int>((h + cell_size_ - 1) / cell_size_);
    cells_.assign(static_cast<size_t>(cols_) * rows_, Cell{});
}

void Grid::range(const Box& b, int& x0, int& y0, int& x1, int& y1) const {
    // Floor division, then clamped: boxes beyond the room land on the border cells.
    auto cell_of = [this](int v, int n) {
        int c = v >= 0 ? v / cell_size_ : -((-v + cell_size_ - 1) / cell_size_);
        return std::clamp(c, 0, n - 1);
    };
    x0 = cell_of(b.left, cols_);
    x1 = cell_of(b.right, cols_);
    y0 = cell_of(b.top, rows_);
    y1 = cell_of(b.bottom, rows_);
}

void Grid::insert(Instance& inst, InstanceState& s, const Box& box) {
    range(box, s.cell_x0, s.cell_y0, s.cell_x1, s.cell_y1);
    for (int cy = s.cell_y0; cy <= s.cell_y1; ++cy) {
        for (int cx = s.cell_x0; cx <= s.cell_x1; ++cx) cell(cx, cy).items.push_back(&inst);
    }
    s.in_grid = true;
}

void Grid::remove(Instance& inst, InstanceState& s) {
    if (!s.in_grid) return;
    for (int cy = s.cell_y0; cy <= s.cell_y1; ++cy) {
        for (int cx = s.cell_x0; cx <= s.cell_x1; ++cx) {
            auto& items = cell(cx, cy).items;
            auto it = std::find(items.begin(), items.end(), &inst);
            if (it != items.end()) {
                *it = items.back();
                items.pop_back();
            }
        }
    }
    s.in_grid = false;
}

void Grid::update(Instance& inst, InstanceState& s, const Box& box) {
    int x0, y0, x1, y1;
    range(box, x0, y0, x1, y1);
    if (s.in_grid && x0 == s.cell_x0 && y0 == s.cell_y0 && x1 == s.cell_x1 && y1 == s.cell_y1)
        return;
    remove(inst, s);
    insert(inst, s, box);
}

}  // namespace rt::detail
