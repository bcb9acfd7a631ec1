// The free handles of a table, lowest first, as bits: one a handle, and above them one a word
// of handles that has any free. Taking the lowest is a find-first-set in each level, from the
// lowest word the table may have a free handle in, so it costs a few steps however many
// objects live.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rt {

class FreeHandles {
public:
    void add(int h) {
        const auto w = static_cast<std::size_t>(h) / 64;
        const std::size_t s = w / 64;
        if (w >= bits_.size()) bits_.resize(w + 1, 0);
        if (s >= words_.size()) words_.resize(s + 1, 0);
        bits_[w] |= std::uint64_t(1) << (h % 64);
        words_[s] |= std::uint64_t(1) << (w % 64);
        from_ = std::min(from_, s);
    }
    // The lowest free handle, now taken; -1 when none is free.
    int take() {
        for (; from_ < words_.size(); ++from_) {
            if (!words_[from_]) continue;
            const std::size_t w = from_ * 64 + static_cast<std::size_t>(std::countr_zero(words_[from_]));
            const int b = std::countr_zero(bits_[w]);
            bits_[w] &= bits_[w] - 1;
            if (!bits_[w]) words_[from_] &= words_[from_] - 1;
            return static_cast<int>(w * 64) + b;
        }
        return -1;
    }
    void clear() {
        bits_.clear();
        words_.clear();
        from_ = 0;
    }

private:
    std::vector<std::uint64_t> bits_;   // bit h % 64 of word h / 64: handle h is free
    std::vector<std::uint64_t> words_;  // bit w % 64 of word w / 64: bits_[w] is not 0
    std::size_t from_ = 0;              // no word of words_ below this one has a bit
};

}  // namespace rt
