#include "runtime/spatial.h"

namespace rt::detail {

namespace {
constexpr long long kMaxCells = 1 << 16;
}  // namespace

CellLayout CellLayout::for_room(int room_width, int room_height) {
    const long long w = std::max(1, room_width), h = std::max(1, room_height);
    CellLayout l;
    auto cells = [](long long n, int shift) { return (n + (1LL << shift) - 1) >> shift; };
    while (cells(w, l.shift) * cells(h, l.shift) > kMaxCells) ++l.shift;
    l.cols = static_cast<int>(cells(w, l.shift));
    l.rows = static_cast<int>(cells(h, l.shift));
    return l;
}

void Grid::reset(int room_width, int room_height) {
    layout_ = CellLayout::for_room(room_width, room_height);
    first_.assign(layout_.count(), -1);
    nodes_.clear();
    free_ = -1;
}

void Grid::insert(int slot, InstanceState& s, const Box& box) {
    s.cell_x0 = layout_.col(box.left);
    s.cell_x1 = layout_.col(box.right);
    s.cell_y0 = layout_.row(box.top);
    s.cell_y1 = layout_.row(box.bottom);
    for (int cy = s.cell_y0; cy <= s.cell_y1; ++cy) {
        for (int cx = s.cell_x0; cx <= s.cell_x1; ++cx) {
            int n = free_;
            if (n >= 0) {
                free_ = nodes_[n].next;
            } else {
                n = static_cast<int>(nodes_.size());
                nodes_.push_back({});
            }
            int& first = first_[layout_.index(cx, cy)];
            nodes_[n] = {slot, first};
            first = n;
        }
    }
    s.in_grid = true;
}

void Grid::remove(int slot, InstanceState& s) {
    if (!s.in_grid) return;
    for (int cy = s.cell_y0; cy <= s.cell_y1; ++cy) {
        for (int cx = s.cell_x0; cx <= s.cell_x1; ++cx) {
            int* link = &first_[layout_.index(cx, cy)];
            while (*link >= 0 && nodes_[*link].slot != slot) link = &nodes_[*link].next;
            if (*link < 0) continue;
            const int n = *link;
            *link = nodes_[n].next;
            nodes_[n].next = free_;
            free_ = n;
        }
    }
    s.in_grid = false;
}

void Grid::update(int slot, InstanceState& s, const Box& box) {
    if (s.in_grid && layout_.col(box.left) == s.cell_x0 && layout_.col(box.right) == s.cell_x1 &&
        layout_.row(box.top) == s.cell_y0 && layout_.row(box.bottom) == s.cell_y1) {
        return;
    }
    remove(slot, s);
    insert(slot, s, box);
}

}  // namespace rt::detail
