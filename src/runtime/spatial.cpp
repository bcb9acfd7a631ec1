/*
 * Keeps the cells in step with the boxes: a slot is added to each cell its box covers and later
 * taken from the same cells, worked out again from the stored box. That box must therefore change
 * only together with the cells. add and take also keep the crowded bits and the count of crowded
 * places right, and while watching, each change notes the slots around the old and new box.
 */
#include "runtime/spatial.h"

namespace rt::detail {

namespace {
constexpr long long kMaxCells = 1 << 16;
}  // namespace

CellLayout CellLayout::for_room(int room_width, int room_height) {
    const long long w = std::max(1, room_width), h = std::max(1, room_height);
    CellLayout l;
    // Rounds up, so a partial cell at the edge counts: 100 pixels at shift 4 make 7. An 8000 by
    // 8000 room would need 500 x 500 cells, over the limit, so shift becomes 5 and 250 x 250 fit.
    auto cells = [](long long n, int shift) { return (n + (1LL << shift) - 1) >> shift; };
    while (cells(w, l.shift) * cells(h, l.shift) > kMaxCells) ++l.shift;
    l.cols = static_cast<int>(cells(w, l.shift));
    l.rows = static_cast<int>(cells(h, l.shift));
    return l;
}

void Grid::reset(int room_width, int room_height) {
    layout_ = CellLayout::for_room(room_width, room_height);
    cells_.assign(layout_.count(), Cell{});
    blocks_.clear();
    free_ = -1;
    boxes_.assign(1, nowhere);
    objects_.assign(1, -1);
    crowded_.assign((layout_.count() + 63) / 64, 0);
    crowded_places_ = 0;
    // The notes no longer fit the emptied grid, so changed_near answers true for every slot until
    // the next watch_changes.
    if (watching_) all_changed_ = true;
}

void Grid::watch_changes() {
    noted_.assign(boxes_.size(), 0);
    watching_ = true;
    all_changed_ = false;
}

void Grid::note_slots_in(const CellLayout::Range& r) {
    auto note = [this](int slot) {
        // Slots past the end came after the watch began; changed_near counts them as changed
        // anyway.
        if (static_cast<size_t>(slot) < noted_.size()) noted_[static_cast<size_t>(slot)] = 1;
    };
    for (int cy = r.y0; cy <= r.y1; ++cy) {
        for (int cx = r.x0; cx <= r.x1; ++cx) {
            const Cell& c = cells_[layout_.index(cx, cy)];
            for (int i = 0; i < std::min(c.count, Cell::inline_size); ++i) note(c.slots[i]);
            for (int n = c.more; n >= 0; n = blocks_[n].next) {
                for (int i = 0; i < blocks_[n].count; ++i) note(blocks_[n].slots[i]);
            }
        }
    }
}

void Grid::add(size_t cell, int slot) {
    Cell& c = cells_[cell];
    // Tests the count before it grows: the second slot makes the cell crowded and brings in both
    // places, each later one adds one.
    if (c.count == 1) set_bit(crowded_, cell);
    crowded_places_ += c.count == 1 ? 2 : c.count > 1 ? 1 : 0;
    if (c.count < Cell::inline_size) {
        c.slots[c.count++] = slot;
        return;
    }
    ++c.count;
    int head = c.more;
    // Only the first block can have room, so when it is full a new one goes in front, from the
    // free list if possible.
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
        c.more = head = n;
    }
    // Fetched only now, as push_back may have moved the blocks.
    Block& b = blocks_[head];
    b.slots[b.count++] = slot;
}

// The cell's last slot fills the gap: the chain's first block's last, or the last inline one.
void Grid::take(size_t cell, int slot) {
    Cell& c = cells_[cell];
    int* found = nullptr;
    for (int i = 0; i < std::min(c.count, Cell::inline_size) && !found; ++i) {
        if (c.slots[i] == slot) found = &c.slots[i];
    }
    for (int n = c.more; n >= 0 && !found; n = blocks_[n].next) {
        Block& b = blocks_[n];
        for (int i = 0; i < b.count && !found; ++i) {
            if (b.slots[i] == slot) found = &b.slots[i];
        }
    }
    if (!found) return;
    // Undoes what add counted, again from the count before the change.
    if (c.count == 2) clear_bit(crowded_, cell);
    crowded_places_ -= c.count == 2 ? 2 : c.count > 2 ? 1 : 0;
    // No chain here. Taking 7 from {7, 9} leaves {9, -1}; taking 9 overwrites it with itself, then
    // clears it.
    if (c.count <= Cell::inline_size) {
        *found = c.slots[--c.count];
        c.slots[c.count] = -1;
        return;
    }
    --c.count;
    const int head = c.more;
    Block& h = blocks_[head];
    *found = h.slots[--h.count];
    // An emptied block leaves the chain for the free list, so the first block of a chain is never
    // empty.
    if (h.count == 0) {
        c.more = h.next;
        h.next = free_;
        free_ = head;
    }
}

void Grid::insert(int slot, const Box& box, int object) {
    // Places are by slot + 1: slot 5 needs place 6, so a size of 7.
    if (static_cast<size_t>(slot) + 1 >= boxes_.size()) {
        boxes_.resize(static_cast<size_t>(slot) + 2);
        objects_.resize(static_cast<size_t>(slot) + 2, -1);
    }
    boxes_[static_cast<size_t>(slot) + 1] = box;
    objects_[static_cast<size_t>(slot) + 1] = object;
    const CellLayout::Range r = layout_.range(box);
    for (int cy = r.y0; cy <= r.y1; ++cy) {
        for (int cx = r.x0; cx <= r.x1; ++cx) add(layout_.index(cx, cy), slot);
    }
    // Comes after the adding, so the slot itself is noted too.
    note_cells(r);
}

void Grid::remove(int slot) {
    if (!holds(slot)) return;
    Box& kept = boxes_[static_cast<size_t>(slot) + 1];
    const CellLayout::Range r = layout_.range(kept);
    note_cells(r);  // the slot itself among them
    for (int cy = r.y0; cy <= r.y1; ++cy) {
        for (int cx = r.x0; cx <= r.x1; ++cx) take(layout_.index(cx, cy), slot);
    }
    // Emptied last, since the range came from it; from here on holds says false.
    kept = Box{};
}

// Only the cells the box leaves and enters are touched: a mover crossing into the next column
// keeps its place in the cells it still covers.
void Grid::relocate(int slot, Box& kept, const Box& box) {
    // The same box changes nothing.
    if (kept.left == box.left && kept.top == box.top && kept.right == box.right &&
        kept.bottom == box.bottom) {
        return;
    }
    // A copy, because kept refers to the stored box overwritten next.
    const Box old = kept;
    kept = box;
    // The box changed, whether or not its cells did: what the slots around it meet may too.
    note_cells(old);
    if (layout_.same_cells(old, box)) return;
    const CellLayout::Range was = layout_.range(old), now = layout_.range(box);
    // Beyond the room's edge the unclamped test can differ while the cells agree: with 40 columns
    // of 16 pixels, 700 and 720 both clamp to column 39.
    if (now == was) return;
    for (int cy = was.y0; cy <= was.y1; ++cy) {
        for (int cx = was.x0; cx <= was.x1; ++cx) {
            // Going from columns 2-3 to 3-4 takes the slot from 2 and adds it to 4, leaving 3
            // alone.
            if (!now.holds(cx, cy)) take(layout_.index(cx, cy), slot);
        }
    }
    for (int cy = now.y0; cy <= now.y1; ++cy) {
        for (int cx = now.x0; cx <= now.x1; ++cx) {
            if (!was.holds(cx, cy)) add(layout_.index(cx, cy), slot);
        }
    }
    // The cells left were noted above; this reaches the new neighbours.
    note_cells(now);
}

}  // namespace rt::detail
