// An array of the game record: it grows when a higher index is written, and an entry never
// written reads 0. A negative index reads 0 and writes nothing.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

class GrowArray {
  public:
    GrowArray() = default;
    GrowArray(std::initializer_list<double> values) : v_(values) {}

    // Indices are truncated toward zero, as the game's array indices are.
    double get(double i) const {
        if (!(i >= 0)) return 0;
        const auto k = static_cast<std::size_t>(i);
        return k < v_.size() ? v_[k] : 0;
    }
    double operator[](double i) const { return get(i); }
    void set(double i, double value) {
        if (!(i >= 0) || i > 1e6) return;  // nothing the game keeps lies that far out
        const auto k = static_cast<std::size_t>(i);
        if (k >= v_.size()) v_.resize(k + 1, 0);
        v_[k] = value;
    }
    // Adds to an entry: `a[i] += d`.
    void add(double i, double d) { set(i, get(i) + d); }
    std::size_t size() const { return v_.size(); }
    void clear() { v_.clear(); }

  private:
    std::vector<double> v_;
};
