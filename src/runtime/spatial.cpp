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
    blocks_.clear();
    free_ = -1;
}

void Grid::add(size_t cell, int slot) {
    int head = first_[cell];
    if (head < 0 || blocks_[head].count == Block::size) {
        int n = free_;
        if (n >= 0) {
            free_ = blocks_[n].next;
        } else {
            n = static_cast<int>(blocks_.size());
            blocks_.push_back({});
        }
        blocks_[n].count = 0;
        blocks_[n].next = head;
        first_[cell] = head = n;
    }
    Block& b = blocks_[head];
    b.slots[b.count++] = slot;
}

// The first block's last slot fills the gap.
void Grid::take(size_t cell, int slot) {
    const int head = first_[cell];
    for (int n = head; n >= 0; n = blocks_[n].next) {
        Block& b = blocks_[n];
        for (int i = 0; i < b.count; ++i) {
            if (b.slots[i] != slot) continue;
            Block& h = blocks_[head];
            b.slots[i] = h.slots[--h.count];
            if (h.count == 0) {
                first_[cell] = h.next;
                h.next = free_;
                free_ = head;
            }
            return;
        }
    }
}

void Grid::insert(int slot, InstanceState& s, const Box& box) {
    s.cell_x0 = layout_.col(box.left);
    s.cell_x1 = layout_.col(box.right);
    s.cell_y0 = layout_.row(box.top);
    s.cell_y1 = layout_.row(box.bottom);
    for (int cy = s.cell_y0; cy <= s.cell_y1; ++cy) {
        for (int cx = s.cell_x0; cx <= s.cell_x1; ++cx) add(layout_.index(cx, cy), slot);
    }
    s.in_grid = true;
}

void Grid::remove(int slot, InstanceState& s) {
    if (!s.in_grid) return;
    for (int cy = s.cell_y0; cy <= s.cell_y1; ++cy) {
        for (int cx = s.cell_x0; cx <= s.cell_x1; ++cx) take(layout_.index(cx, cy), slot);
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
