// A second reference for boards too large to simulate cell by cell, taken from the rules
// and not from the board's residue formulas:
//
//   a ray of step s > 0 from cell n walks n + s, n + 2s, ... and n - s, n - 2s, ... until it
//   leaves 1..W*H, so with n itself it marks exactly the cells m in 1..W*H with m == n
//   (mod s). A cell is free when no piece shares its column or its row and its number m
//   agrees with no piece's number modulo W + 1 or modulo |W - 1| (a step of 0 marks nothing).
//
// Row y holds the numbers (y-1)W + 1 .. yW, so which of its cells the rays mark depends only
// on (y-1)W mod (W+1) and mod (W-1), that is on y modulo P = lcm(W+1, W-1): rows repeat with
// period P. Two ways to use that:
//   narrow (W <= kNarrowMaxWidth): count one period of rows cell by cell, O(min(P, H) * W),
//   about W^3; every row y == t (mod P) has row t's count, and marked rows are taken out;
//   wide (H <= kWideMaxHeight): row by row, the marked cells are the marked columns plus,
//   for each piece residue mod s, the numbers of the row in that class (at most W / s + 1
//   of them), found directly; a sorted list gives their union. O(H * K log K).
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <set>
#include <vector>

namespace freecells::reference {

constexpr int64_t kNarrowMaxWidth = 400;
constexpr int64_t kWideMaxHeight = 3000;

class LineReference {
 public:
  // Positions off the board mark nothing.
  LineReference(int64_t width, int64_t height,
                const std::vector<std::pair<int32_t, int32_t>>& positions)
      : w_(width), h_(height) {
    // The nonzero ray steps: W + 1, and |W - 1| unless W = 1.
    steps_.push_back(w_ + 1);
    if (w_ != 1) steps_.push_back(w_ > 1 ? w_ - 1 : 1 - w_);
    for (const auto& [x, y] : positions) {
      if (x < 1 || x > w_ || y < 1 || y > h_) continue;
      const int64_t n = (y - 1) * w_ + x;
      columns_.insert(x);
      rows_.insert(y);
      for (std::size_t i = 0; i < steps_.size(); ++i) classes_[i].insert(n % steps_[i]);
    }
    if (w_ > 0 && w_ <= kNarrowMaxWidth) {
      // Tables for the narrow count's cell-by-cell rows.
      on_column_.assign(static_cast<std::size_t>(w_ + 1), 0);
      for (const int64_t x : columns_) on_column_[static_cast<std::size_t>(x)] = 1;
      for (std::size_t i = 0; i < steps_.size(); ++i) {
        on_class_[i].assign(static_cast<std::size_t>(steps_[i]), 0);
        for (const int64_t r : classes_[i]) on_class_[i][static_cast<std::size_t>(r)] = 1;
      }
    }
  }

  static bool covers(int64_t width, int64_t height) {
    return width <= 0 || height <= 0 || width <= kNarrowMaxWidth || height <= kWideMaxHeight;
  }

  // The result (free cells plus one), for a board that covers() accepts.
  int64_t result() const {
    // No position is on a board with a side <= 0; both sides negative still make W*H cells.
    if (w_ <= 0 || h_ <= 0) return std::max<int64_t>(w_ * h_, 0) + 1;
    return (w_ <= kNarrowMaxWidth ? free_narrow() : free_wide()) + 1;
  }

  // Each way on its own, for W >= 1 and H >= 1: narrow needs W <= kNarrowMaxWidth.
  int64_t free_narrow() const {
    int64_t period = 1;
    for (const int64_t s : steps_) period = std::lcm(period, s);
    int64_t free = 0;
    // Rows t, t + P, t + 2P, ... up to H all look like row t.
    for (int64_t t = 1; t <= std::min(period, h_); ++t) {
      free += free_in_unmarked_row(t) * ((h_ - t) / period + 1);
    }
    for (const int64_t y : rows_) free -= free_in_unmarked_row((y - 1) % period + 1);
    return free;
  }

  int64_t free_wide() const {
    int64_t free = 0;
    std::vector<int64_t> marked;
    for (int64_t y = 1; y <= h_; ++y) {
      if (rows_.count(y)) continue;
      marked.assign(columns_.begin(), columns_.end());
      const int64_t first = (y - 1) * w_ + 1, last = y * w_;
      for (std::size_t i = 0; i < steps_.size(); ++i) {
        const int64_t s = steps_[i];
        for (const int64_t r : classes_[i]) {
          // The first number >= first that is == r (mod s), then every s-th up to last.
          for (int64_t m = first + ((r - first) % s + s) % s; m <= last; m += s) {
            marked.push_back(m - first + 1);
          }
        }
      }
      std::sort(marked.begin(), marked.end());
      free += w_ - (std::unique(marked.begin(), marked.end()) - marked.begin());
    }
    return free;
  }

 private:
  // Row y of a narrow board, counted cell by cell as if no piece stood on it.
  int64_t free_in_unmarked_row(int64_t y) const {
    int64_t free = 0;
    for (int64_t x = 1; x <= w_; ++x) {
      const int64_t m = (y - 1) * w_ + x;
      bool marked = on_column_[static_cast<std::size_t>(x)];
      for (std::size_t i = 0; i < steps_.size(); ++i) {
        marked |= on_class_[i][static_cast<std::size_t>(m % steps_[i])];
      }
      free += !marked;
    }
    return free;
  }

  int64_t w_, h_;
  std::vector<int64_t> steps_;
  std::set<int64_t> columns_, rows_;
  std::set<int64_t> classes_[2];               // piece numbers mod W + 1 and mod |W - 1|
  std::vector<char> on_column_, on_class_[2];  // the same as tables, for narrow boards
};

}  // namespace freecells::reference
