/*
 * Keeps the program's sprites in one table indexed by sprite number, where a null slot means no
 * sprite. Sprites come in by value through registration, which makes their runs before storing
 * them, and are read back as const pointers or plain numbers. Registrations and deletions raise a
 * shared version count that lets other code notice stale copies. The pixel helpers at the end
 * derive runs and masks from a sprite's frames.
 */
#include "runtime/sprite.h"

#include <algorithm>
#include <memory>

namespace rt {

namespace {
std::vector<std::unique_ptr<Sprite>> g_sprites;
// One past the highest asset index registered so far; deleting an asset does not lower it.
int g_first_runtime_index = 0;  // runtime sprites never take an asset's number
std::uint64_t g_version = 0;
}  // namespace

std::uint64_t sprite_table_version() {
    return g_version;
}

int sprite_register(int index, Sprite sprite) {
    if (index < 0) return -1;
    // Skipped slots stay null. Growing moves only the owning pointers, so a pointer from
    // sprite_get holds until its own index is replaced or deleted.
    if (static_cast<size_t>(index) >= g_sprites.size()) g_sprites.resize(index + 1);
    sprite_make_runs(sprite);
    g_sprites[index] = std::make_unique<Sprite>(std::move(sprite));
    ++g_version;
    // The parameter has been moved from, so the flag is read from the stored sprite.
    if (!g_sprites[index]->runtime_made)
        g_first_runtime_index = std::max(g_first_runtime_index, index + 1);
    return index;
}

int sprite_add(Sprite sprite) {
    sprite.runtime_made = true;
    // Takes the first null slot past the assets, so freed numbers are used again: with assets at 0
    // to 4 and runtime sprites at 5 and 7, the next is 6.
    int index = g_first_runtime_index;
    while (static_cast<size_t>(index) < g_sprites.size() && g_sprites[index]) ++index;
    return sprite_register(index, std::move(sprite));
}

const Sprite* sprite_get(int index) {
    if (index < 0 || static_cast<size_t>(index) >= g_sprites.size()) return nullptr;
    return g_sprites[index].get();
}

bool sprite_exists(int index) {
    return sprite_get(index) != nullptr;
}

int sprite_get_number(int index) {
    const Sprite* s = sprite_get(index);
    return s ? static_cast<int>(s->frames.size()) : 0;
}
int sprite_get_width(int index) {
    const Sprite* s = sprite_get(index);
    return s ? s->width : 0;
}
int sprite_get_height(int index) {
    const Sprite* s = sprite_get(index);
    return s ? s->height : 0;
}
int sprite_get_xoffset(int index) {
    const Sprite* s = sprite_get(index);
    return s ? s->xorigin : 0;
}
int sprite_get_yoffset(int index) {
    const Sprite* s = sprite_get(index);
    return s ? s->yorigin : 0;
}

// When names repeat, the lowest index wins.
int sprite_find(const std::string& name) {
    for (size_t i = 0; i < g_sprites.size(); ++i) {
        if (g_sprites[i] && g_sprites[i]->name == name) return static_cast<int>(i);
    }
    return -1;
}

// Empties the slot without erasing it, so the other sprites keep their numbers.
void sprite_delete(int index) {
    if (sprite_exists(index)) g_sprites[index].reset();
    ++g_version;
}

void sprite_delete_runtime() {
    for (auto& s : g_sprites) {
        if (s && s->runtime_made) s.reset();
    }
    ++g_version;
}

FrameRuns frame_runs(const std::vector<Pixel>& frame, int width, int height) {
    FrameRuns f;
    // A frame with too few pixels gets no runs, yet row_start still gets an entry per row, so
    // looking up a row stays valid.
    const bool whole = width > 0 && height > 0 &&
                       frame.size() >= static_cast<size_t>(width) * static_cast<size_t>(height);
    f.row_start.reserve(static_cast<size_t>(std::max(height, 0)) + 1);
    f.row_start.push_back(0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; whole && x < width;) {
            const Pixel* row = frame.data() + static_cast<size_t>(y) * width;
            const int a = static_cast<int>(row[x] >> 24);
            if (a == 0) {
                ++x;
                continue;
            }
            // A run ends at a transparent pixel or where alpha changes between 255 and partial:
            // alphas 0, 255, 255, 128, 0 give an opaque run at 1 of length 2, then a blended one
            // at 3 of length 1.
            Run r{x, 0, a == 255};
            while (x < width && (row[x] >> 24) != 0 && ((row[x] >> 24) == 255) == r.opaque) ++x;
            r.length = x - r.start;
            f.runs.push_back(r);
        }
        f.row_start.push_back(static_cast<std::uint32_t>(f.runs.size()));
    }
    // A row cannot hold two full-width runs, so height such runs mean exactly one per row.
    f.solid = whole && f.runs.size() == static_cast<size_t>(height) &&
              std::all_of(f.runs.begin(), f.runs.end(),
                          [width](const Run& r) { return r.opaque && r.length == width; });
    // A wholly transparent frame has no runs, which makes it keyed but not solid.
    f.keyed =
        whole && std::all_of(f.runs.begin(), f.runs.end(), [](const Run& r) { return r.opaque; });
    return f;
}

void sprite_make_runs(Sprite& s) {
    s.runs.clear();
    for (const auto& frame : s.frames) s.runs.push_back(frame_runs(frame, s.width, s.height));
}

void sprite_fit_mask(Sprite& s) {
    // The box starts inside out, so the first pixel found sets all four edges. Each frame must
    // hold width * height pixels, as the index is not checked.
    int l = s.width, t = s.height, r = -1, b = -1;
    for (const auto& frame : s.frames) {
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                // Any alpha above 0 counts here, translucent pixels included.
                if ((frame[static_cast<size_t>(y) * s.width + x] >> 24) == 0) continue;
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
        }
    }
    if (r < 0) {  // nothing opaque: the whole frame
        l = t = 0;
        r = s.width - 1;
        b = s.height - 1;
    }
    s.bbox_left = l;
    s.bbox_top = t;
    s.bbox_right = r;
    s.bbox_bottom = b;
}

}  // namespace rt
