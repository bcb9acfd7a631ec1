// Inside the world: the collision index, a uniform grid of cells over the room.
//
// Each instance with a mask sits in every cell its box covers; boxes beyond the room are
// clamped onto the border cells, so two boxes that meet always share a cell. A query visits
// each instance of the cells under a box once, in no particular order: callers that need the
// creation order sort what they collect.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/instance.h"

namespace rt::detail {

class Grid {
  public:
    // Empties the grid and sizes it for a room; keeps the cell count bounded for huge rooms.
    void reset(int room_width, int room_height);
    void insert(Instance& inst, InstanceState& st, const Box& box);
    void remove(Instance& inst, InstanceState& st);
    // Moves an instance already in the grid to the cells of its new box.
    void update(Instance& inst, InstanceState& st, const Box& box);

    // Calls f(Instance*) once for each instance in the cells under box.
    template <class F>
    void query(const Box& box, F&& f);

  private:
    struct Cell {
        std::vector<Instance*> items;
    };
    void range(const Box& box, int& x0, int& y0, int& x1, int& y1) const;
    Cell& cell(int cx, int cy) { return cells_[static_cast<size_t>(cy) * cols_ + cx]; }
    static InstanceState& state_of(Instance* p);

    int cell_size_ = 32;
    int cols_ = 1, rows_ = 1;
    std::vector<Cell> cells_ = std::vector<Cell>(1);
    std::uint32_t stamp_ = 0;
};

template <class F>
void Grid::query(const Box& box, F&& f) {
    if (box.empty()) return;
    int x0, y0, x1, y1;
    range(box, x0, y0, x1, y1);
    // The stamp this query leaves on the instances it visits, so that one spanning several
    // cells reaches each once.
    const std::uint32_t stamp = ++stamp_;
    const bool one = x0 == x1 && y0 == y1;
    for (int cy = y0; cy <= y1; ++cy) {
        for (int cx = x0; cx <= x1; ++cx) {
            for (Instance* p : cell(cx, cy).items) {
                if (!one) {
                    InstanceState& st = state_of(p);
                    if (st.query_stamp == stamp) continue;
                    st.query_stamp = stamp;
                }
                f(p);
            }
        }
    }
}

}  // namespace rt::detail
