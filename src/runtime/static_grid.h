// Inside the world: the index of the walls, the instances that stood still when their room
// began. It is built once per room, cell after cell in one array with each box beside its
// slot, so a query reads neither the instances nor the slots until a box meets.
//
// An instance that moves, dies or changes after the build is not taken out: its slot stops
// saying it is here (Slot::in_walls) and it joins the moving index; its old entry is passed
// over from then on.
#pragma once

#include <vector>

#include "runtime/spatial.h"

namespace rt::detail {

class StaticGrid {
  public:
    struct Entry {
        Box box;
        int slot;
    };

    // Empties the index and cuts it into the given cells.
    void reset(const CellLayout& layout);
    // Builds the index from entries (any order, boxes not empty); replaces what was there.
    void build(const std::vector<Entry>& entries);

    // Calls f(entry) once for each entry whose box meets box.
    template <class F>
    void query(const Box& box, F&& f) const;

  private:
    CellLayout layout_;
    // Cell c holds the entries from first_[c] up to first_[c + 1].
    std::vector<int> first_ = std::vector<int>(2, 0);
    std::vector<Entry> entries_;
};

template <class F>
void StaticGrid::query(const Box& box, F&& f) const {
    if (box.empty() || entries_.empty()) return;
    const int x0 = layout_.col(box.left), x1 = layout_.col(box.right);
    const int y0 = layout_.row(box.top), y1 = layout_.row(box.bottom);
    for (int cy = y0; cy <= y1; ++cy) {
        for (int cx = x0; cx <= x1; ++cx) {
            const size_t c = layout_.index(cx, cy);
            for (int i = first_[c]; i < first_[c + 1]; ++i) {
                const Entry& e = entries_[static_cast<size_t>(i)];
                if (boxes_overlap(e.box, box) && layout_.reports(e.box, box, cx, cy)) f(e);
            }
        }
    }
}

}  // namespace rt::detail
