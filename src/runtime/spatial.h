// Inside the world: the collision index, a uniform grid of cells over the room.
//
// Each instance with a mask sits, as its slot number, in every cell its box covers; boxes
// beyond the room are clamped onto the border cells, so two boxes that meet always share a
// cell. A cell is a chain of small blocks of slots in one pool, so the whole index is a few
// compact arrays that stay in cache, and a cell's slots are read a block at a time. A query reads the boxes from the caller (the world keeps them by slot, beside each
// other) and reports each slot whose box meets once, in no particular order: callers that need
// the creation order sort what they collect.
#pragma once

#include <algorithm>
#include <vector>

#include "runtime/instance.h"

namespace rt::detail {

// How a room is cut into cells: square, a power of two pixels wide, few enough that a huge
// room costs no more memory than a few hundred kilobytes.
struct CellLayout {
    int shift = 4;  // cells are 1 << shift pixels wide
    int cols = 1, rows = 1;

    static CellLayout for_room(int room_width, int room_height);
    size_t count() const { return static_cast<size_t>(cols) * rows; }
    // The column and row of a pixel: rounded down, then clamped onto the room's cells.
    int col(int x) const { return std::clamp(x >> shift, 0, cols - 1); }
    int row(int y) const { return std::clamp(y >> shift, 0, rows - 1); }
    size_t index(int col, int row) const { return static_cast<size_t>(row) * cols + col; }
    // A box that meets `query` and lies in several cells is reported only from the cell of the
    // meeting's top left corner, which both boxes cover.
    bool reports(const Box& b, const Box& query, int col_here, int row_here) const {
        return col(std::max(b.left, query.left)) == col_here &&
               row(std::max(b.top, query.top)) == row_here;
    }
};

// The four comparisons joined without a branch each: whether a candidate meets is hard to
// foretell, and a query asks it of every box in its cells.
inline bool boxes_overlap(const Box& a, const Box& b) {
    return (a.left <= b.right) & (b.left <= a.right) & (a.top <= b.bottom) & (b.top <= a.bottom);
}

class Grid {
  public:
    // Empties the grid and sizes it for a room.
    void reset(int room_width, int room_height);
    void insert(int slot, InstanceState& st, const Box& box);
    void remove(int slot, InstanceState& st);
    // Moves an instance already in the grid to the cells of its new box.
    void update(int slot, InstanceState& st, const Box& box);

    // Calls f(slot) once for each slot but skip whose box (box_of(slot)) meets box.
    template <class BoxOf, class F>
    void query(const Box& box, int skip, BoxOf&& box_of, F&& f) const;
    // Whether some slot but skip whose box meets box passes pass(slot): the walk stops at the
    // first, and a box spanning several cells may be looked at more than once.
    template <class BoxOf, class Pass>
    bool any(const Box& box, int skip, BoxOf&& box_of, Pass&& pass) const;

  private:
    // Half a cache line. A cell's first block is the only one with room left; the others are
    // full.
    struct Block {
        static constexpr int size = 6;
        int slots[size];
        int count;
        int next;  // the next block of the same cell, or -1
    };
    void add(size_t cell, int slot);
    void take(size_t cell, int slot);
    // Calls visit(slot, its box, col, row) for each slot but skip in the cells box covers
    // whose box meets box, until visit returns true; returns whether it did.
    template <class BoxOf, class Visit>
    bool walk(const Box& box, int skip, BoxOf&& box_of, Visit&& visit) const;

    CellLayout layout_;
    std::vector<int> first_ = std::vector<int>(1, -1);  // by cell: its first block, or -1
    std::vector<Block> blocks_;
    int free_ = -1;  // the first unused block, chained through next
};

template <class BoxOf, class Visit>
bool Grid::walk(const Box& box, int skip, BoxOf&& box_of, Visit&& visit) const {
    if (box.empty()) return false;
    const int x0 = layout_.col(box.left), x1 = layout_.col(box.right);
    const int y0 = layout_.row(box.top), y1 = layout_.row(box.bottom);
    for (int cy = y0; cy <= y1; ++cy) {
        for (int cx = x0; cx <= x1; ++cx) {
            for (int n = first_[layout_.index(cx, cy)]; n >= 0; n = blocks_[n].next) {
                const Block& block = blocks_[n];
                for (int i = 0; i < block.count; ++i) {
                    const int k = block.slots[i];
                    if (k == skip) continue;
                    const Box& b = box_of(k);
                    if (boxes_overlap(b, box) && visit(k, b, cx, cy)) return true;
                }
            }
        }
    }
    return false;
}

template <class BoxOf, class F>
void Grid::query(const Box& box, int skip, BoxOf&& box_of, F&& f) const {
    walk(box, skip, box_of, [&](int k, const Box& b, int cx, int cy) {
        if (layout_.reports(b, box, cx, cy)) f(k);
        return false;
    });
}

template <class BoxOf, class Pass>
bool Grid::any(const Box& box, int skip, BoxOf&& box_of, Pass&& pass) const {
    return walk(box, skip, box_of, [&](int k, const Box&, int, int) { return pass(k); });
}

}  // namespace rt::detail
