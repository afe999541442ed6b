// The shape table: board shapes on each side of every branch the count takes on a size or a
// shape in board/, and a few placements on each that stress one part of the count. The
// shape tests run every plan on them (board_shapes_test.cpp), the parts tests count them in
// parts (parts_test.cpp), and shape_stream writes them as a case stream for the command
// lines that .ci/run tries (parallel_lines.sh).
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "tests/board_cases.hpp"

namespace freecells::testing {

constexpr int32_t kMax = 2147483647;

// The position of cell number n.
inline std::pair<int32_t, int32_t> position(int64_t w, int64_t n) {
  return {static_cast<int32_t>((n - 1) % w + 1), static_cast<int32_t>((n - 1) / w + 1)};
}

// A few placements that stress one part of the count each.
inline std::vector<BoardCase> placements(int32_t w, int32_t h, std::mt19937& rng) {
  const int64_t cells = int64_t{w} * h;
  std::vector<BoardCase> out;
  out.push_back({w, h, {{1, 1}, {w, 1}, {1, h}, {w, h}}});                          // corners
  out.push_back({w, h, {{w / 2 + 1, h / 2 + 1}}});                                  // centre
  out.push_back({w, h, {{1, h / 2 + 1}, {w / 3 + 1, h / 2 + 1}, {w, h / 2 + 1}}});  // one row
  out.push_back({w, h, {{w / 2 + 1, 1}, {w / 2 + 1, h / 3 + 1}, {w / 2 + 1, h}}});  // one column
  out.push_back(crowded_case(rng, w, h, 30));
  // Pieces on one ray class of each step: their numbers agree mod W + 1 (or mod W - 1),
  // spread over the board so that the rays wrap past the edges.
  for (const int64_t step : {int64_t{w} + 1, int64_t{w} - 1}) {
    if (step == 0) continue;
    BoardCase c{w, h, {}};
    const int64_t stride = step * std::max<int64_t>(1, cells / step / 7);
    for (int64_t n = 1 + std::min<int64_t>(cells - 1, w / 2); n <= cells && c.positions.size() < 8;
         n += stride) {
      c.positions.push_back(position(w, n));
    }
    out.push_back(c);
  }
  // Every column (or every row) of a short side marked.
  if (w <= 200) {
    BoardCase c{w, h, {}};
    for (int32_t x = 1; x <= w; ++x) c.positions.emplace_back(x, 1 + (x * 7) % h);
    out.push_back(c);
  }
  if (h <= 200) {
    BoardCase c{w, h, {}};
    for (int32_t y = 1; y <= h; ++y) c.positions.emplace_back(1 + (y * 5) % w, y);
    out.push_back(c);
  }
  return out;
}

// Every shape of the table, W x H.
inline std::vector<std::pair<int32_t, int32_t>> shape_table() {
  std::vector<std::pair<int32_t, int32_t>> shapes;
  const auto add = [&](int32_t w, int32_t h) { shapes.emplace_back(w, h); };
  // Narrow boards (W = 3 makes W - 1 = 2; W = 4 an odd W - 1; W = 5 an even one), short to
  // more than 1000 times taller than wide and up to the largest height.
  for (const int32_t w : {1, 2, 3, 4, 5, 6}) {
    for (const int32_t h : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 1000, 1001, 6007, kMax - 1, kMax}) {
      add(w, h);
    }
  }
  // One and two rows, from a few to more than 1000 times wider than tall.
  for (const int32_t h : {1, 2, 3}) {
    for (const int32_t w : {7, 41, 63, 64, 65, 127, 128, 129, 4099, 65535, 65536, 65537, kMax}) {
      add(w, h);
    }
  }
  // Marking's direct path needs H <= W + 3 and H < 2W - 2; the cost model walks columns
  // past W - 1 and W + 1 rows.
  for (const int32_t w : {7, 10, 41, 64}) {
    for (const int32_t h :
         {w - 2, w - 1, w, w + 1, w + 2, w + 3, w + 4, 2 * w - 3, 2 * w - 2, 2 * w - 1}) {
      add(w, h);
    }
  }
  // Around the one-word board (64 cells) and its full row mask (W = 64).
  for (const auto& [w, h] : {std::pair{8, 8},
                             {21, 3},
                             {22, 3},
                             {16, 4},
                             {13, 5},
                             {32, 2},
                             {33, 2},
                             {1, 64},
                             {1, 65},
                             {63, 2},
                             {65, 2}}) {
    add(w, h);
  }
  // Sets of 2^16 values start as bitsets, larger ones hashed; sides well past 40.
  for (const int32_t side : {65535, 65536, 65537, 65538}) {
    add(side, 4);
    add(7, side);
    add(100, side);
  }
  add(300, 301);
  add(257, 1025);
  add(1025, 257);

  return shapes;
}

}  // namespace freecells::testing
