// Inside the world: the collision index, a uniform grid of cells over the room.
//
// Each instance with a mask sits, as its slot number, in every cell its box covers; boxes
// beyond the room are clamped onto the border cells, so two boxes that meet always share a
// cell. The cells lie in one array in row order, 16 bytes each with room for two slots, so a
// query over neighbouring cells reads a line or two; a crowded cell chains its other slots in
// small blocks of one pool. The grid keeps the box each slot was indexed with in an array of
// its own, 16 bytes a slot: a query reads boxes from there, never from the instances or the
// world's larger slots. The cells a slot lies in are worked out again from that box when it
// moves or leaves, rather than kept: a mover's step reads no more than its box. A query
// reports each slot whose box meets once, in no particular order: callers that need the
// creation order sort what they collect.
//
// The grid can also find every two slots whose boxes meet in one walk over the cells that hold
// two slots or more, in the order they lie in memory, and note from then on each slot whose
// box, or a box in one of its cells, changes: for a slot not noted, what the walk found holds.
#pragma once

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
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
    // The cells a box lies in, clamped as col and row are.
    struct Range {
        int x0, y0, x1, y1;
        bool operator==(const Range&) const = default;
        bool holds(int cx, int cy) const { return cx >= x0 && cx <= x1 && cy >= y0 && cy <= y1; }
    };
    Range range(const Box& b) const {
        return {col(b.left), row(b.top), col(b.right), row(b.bottom)};
    }
    // Whether two boxes lie in the same cells, told by their edges' cells before the clamp onto
    // the room (boxes in the same cells beyond the room's edge may be told apart).
    bool same_cells(const Box& a, const Box& b) const {
        return ((a.left >> shift) == (b.left >> shift)) &
               ((a.right >> shift) == (b.right >> shift)) & ((a.top >> shift) == (b.top >> shift)) &
               ((a.bottom >> shift) == (b.bottom >> shift));
    }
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
    // Puts a slot in the grid at a box that is not empty, or moves it there when it is in the
    // grid already. The grid keeps each slot's object beside its box, for the walk over meeting
    // pairs. Most moves stay in the cells they were in and need only the box stored: that is
    // settled here, inline, as every move of every instance asks it (an instance changes
    // object only out of the grid: instance_change takes it out first).
    void update(int slot, const Box& box, int object) {
        const size_t k = static_cast<size_t>(slot) + 1;
        if (k >= boxes_.size() || boxes_[k].empty()) {
            insert(slot, box, object);
            return;
        }
        Box& kept = boxes_[k];
        if (!watching_ && layout_.same_cells(kept, box)) {
            kept = box;
            return;
        }
        relocate(slot, kept, box);
    }
    // Takes a slot out of the grid; one not in it stays out.
    void remove(int slot);
    // Whether the slot is in the grid: only a slot in it has a box there that is not empty.
    bool holds(int slot) const { return !box(slot).empty(); }

    // Calls f(slot) once for each slot but skip whose box meets box.
    template <class F>
    void query(const Box& box, int skip, F&& f) const;
    // Whether some slot but skip whose box meets box passes pass(slot): the walk stops at the
    // first, and a box spanning several cells may be looked at more than once.
    template <class Pass>
    bool any(const Box& box, int skip, Pass&& pass) const;
    // The box a slot is indexed with; empty when the slot is not in the grid.
    const Box& box(int slot) const {
        static const Box none;
        return static_cast<size_t>(slot) + 1 < boxes_.size() ? box_at(slot) : none;
    }

    // How many places the cells that hold two slots or more have in all: what a walk over
    // meeting pairs reads.
    size_t crowded_places() const { return crowded_places_; }
    // The object of a slot in the grid.
    int object(int slot) const { return objects_[static_cast<size_t>(slot) + 1]; }

    // Calls f(a, b) once for each slot a that passes is_self(a) and each other slot b whose
    // box meets a's, walking the cells in their order.
    template <class IsSelf, class F>
    void each_meeting_pair(IsSelf&& is_self, F&& f) const;
    // From now on notes every slot whose box changes, that enters or leaves the grid, or that
    // shares a cell with one that does, until ignore_changes; the notes of a previous watch are
    // forgotten. A slot not noted is in the grid or out of it as it was then, and what the grid
    // answers for its box is as it was.
    void watch_changes();
    void ignore_changes() { watching_ = false; }
    bool changed_near(int slot) const {
        return all_changed_ || static_cast<size_t>(slot) >= noted_.size() ||
               noted_[static_cast<size_t>(slot)];
    }

  private:
    // A quarter of a cache line. Most cells hold one or two slots (a cell is wider than most
    // masks); the slots past the first two lie in the chain of blocks from `more`.
    struct Cell {
        static constexpr int inline_size = 2;
        int count = 0;                      // every slot of the cell, the chained ones included
        int more = -1;                      // the first block of the chain, or -1
        int slots[inline_size] = {-1, -1};  // -1 where unused
    };
    // Half a cache line. A chain's first block is the only one with room left; the others are
    // full.
    struct Block {
        static constexpr int size = 6;
        int slots[size];
        int count;
        int next;  // the next block of the same cell, or -1
    };
    void insert(int slot, const Box& box, int object);
    // Moves a slot in the grid, kept being its box there, to box.
    void relocate(int slot, Box& kept, const Box& box);
    void add(size_t cell, int slot);
    void take(size_t cell, int slot);
    // While watching, notes every slot in the cells of a range.
    void note_cells(const CellLayout::Range& r) {
        if (watching_) note_slots_in(r);
    }
    // While watching, notes every slot in the cells of a box.
    void note_cells(const Box& b) {
        if (watching_) note_slots_in(layout_.range(b));
    }
    void note_slots_in(const CellLayout::Range& r);
    static void set_bit(std::vector<std::uint64_t>& bits, size_t k) {
        bits[k / 64] |= std::uint64_t{1} << (k % 64);
    }
    static void clear_bit(std::vector<std::uint64_t>& bits, size_t k) {
        bits[k / 64] &= ~(std::uint64_t{1} << (k % 64));
    }
    // Calls visit(slot, its box, col, row) for each slot but skip in the cells box covers
    // whose box meets box, until visit returns true; returns whether it did.
    template <class Visit>
    bool walk(const Box& box, int skip, Visit&& visit) const;

    CellLayout layout_;
    std::vector<Cell> cells_ = std::vector<Cell>(1);  // by row, then column
    std::vector<Block> blocks_;
    int free_ = -1;  // the first unused block, chained through next
    // A bit for each cell, in the cells' order: it holds two slots or more. A walk for meeting
    // pairs reads only those cells.
    std::vector<std::uint64_t> crowded_ = std::vector<std::uint64_t>(1);
    size_t crowded_places_ = 0;
    // By slot: noted since watch_changes.
    std::vector<std::uint8_t> noted_;
    bool watching_ = false;
    bool all_changed_ = false;          // the grid was emptied while watching
    mutable std::vector<int> members_;  // a crowded cell's slots, kept for its capacity
    // Meets nothing: it lies right of and below every box.
    static constexpr Box nowhere{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    // By slot + 1: the box it is indexed with, or empty; first the box of slot -1, an unused
    // place of a cell, which is nowhere.
    std::vector<Box> boxes_ = std::vector<Box>(1, nowhere);
    const Box& box_at(int slot) const { return boxes_[static_cast<size_t>(slot + 1)]; }
    std::vector<int> objects_ = std::vector<int>(1, -1);  // by slot + 1, as boxes_
};

template <class Visit>
bool Grid::walk(const Box& box, int skip, Visit&& visit) const {
    if (box.empty()) return false;
    const int x0 = layout_.col(box.left), x1 = layout_.col(box.right);
    const int y0 = layout_.row(box.top), y1 = layout_.row(box.bottom);
    for (int cy = y0; cy <= y1; ++cy) {
        for (int cx = x0; cx <= x1; ++cx) {
            const Cell& c = cells_[layout_.index(cx, cy)];
            // Both inline places are tested, used or not (an unused one is nowhere): whether
            // a cell holds none, one or two slots is hard to foretell, and most hold no more.
            const int a = c.slots[0], b = c.slots[1];
            const Box& box_a = box_at(a);
            const Box& box_b = box_at(b);
            const bool meets_a = (a != skip) & boxes_overlap(box_a, box);
            const bool meets_b = (b != skip) & boxes_overlap(box_b, box);
            if (meets_a | meets_b) {
                if (meets_a && visit(a, box_a, cx, cy)) return true;
                if (meets_b && visit(b, box_b, cx, cy)) return true;
            }
            if (c.count <= Cell::inline_size) continue;
            for (int n = c.more; n >= 0; n = blocks_[n].next) {
                const Block& block = blocks_[n];
                for (int i = 0; i < block.count; ++i) {
                    const int k = block.slots[i];
                    if (k == skip) continue;
                    const Box& box_k = box_at(k);
                    if (boxes_overlap(box_k, box) && visit(k, box_k, cx, cy)) return true;
                }
            }
        }
    }
    return false;
}

// The boxes are read first and the objects only for boxes that meet, which few do; a cell of
// two, the most common crowded cell, is taken as it lies.
template <class IsSelf, class F>
void Grid::each_meeting_pair(IsSelf&& is_self, F&& f) const {
    auto pair = [&](int a, int b, int cx, int cy) {
        const Box& box_a = box_at(a);
        const Box& box_b = box_at(b);
        // A pair in several cells is reported from one of them.
        if (!boxes_overlap(box_a, box_b) || !layout_.reports(box_a, box_b, cx, cy)) return;
        if (is_self(a)) f(a, b);
        if (is_self(b)) f(b, a);
    };
    std::vector<int>& members = members_;
    for (size_t word = 0; word < crowded_.size(); ++word) {
        for (std::uint64_t bits = crowded_[word]; bits != 0; bits &= bits - 1) {
            const size_t cell = word * 64 + static_cast<size_t>(std::countr_zero(bits));
            const Cell& c = cells_[cell];
            const int cy = static_cast<int>(cell / static_cast<size_t>(layout_.cols));
            const int cx = static_cast<int>(cell) - cy * layout_.cols;
            if (c.count == Cell::inline_size) {
                pair(c.slots[0], c.slots[1], cx, cy);
                continue;
            }
            members.assign(c.slots, c.slots + Cell::inline_size);
            for (int n = c.more; n >= 0; n = blocks_[n].next) {
                members.insert(members.end(), blocks_[n].slots,
                               blocks_[n].slots + blocks_[n].count);
            }
            for (size_t i = 1; i < members.size(); ++i) {
                for (size_t j = 0; j < i; ++j) pair(members[i], members[j], cx, cy);
            }
        }
    }
}

template <class F>
void Grid::query(const Box& box, int skip, F&& f) const {
    walk(box, skip, [&](int k, const Box& b, int cx, int cy) {
        if (layout_.reports(b, box, cx, cy)) f(k);
        return false;
    });
}

template <class Pass>
bool Grid::any(const Box& box, int skip, Pass&& pass) const {
    return walk(box, skip, [&](int k, const Box&, int, int) { return pass(k); });
}

}  // namespace rt::detail
