// The counting at every shape where it branches, and on sides up to 2147483647, against the
// references: the cell-by-cell simulation and, beyond it, the line reference (itself checked
// against the simulation first).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/board_comparison.hpp"

namespace freecells::testing {
namespace {

constexpr int32_t kMax = 2147483647;

// The position of cell number n.
std::pair<int32_t, int32_t> position(int64_t w, int64_t n) {
  return {static_cast<int32_t>((n - 1) % w + 1), static_cast<int32_t>((n - 1) / w + 1)};
}

// A few placements that stress one part of the count each.
std::vector<BoardCase> placements(int32_t w, int32_t h, std::mt19937& rng) {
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

// Shapes on each side of every branch on a size or a shape in board/.
TEST(BoardShapes, EveryBranchOfTheCountMatchesTheRules) {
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

  std::mt19937 rng(9);
  Comparison comparison;
  for (const auto& [w, h] : shapes) {
    for (const BoardCase& c : placements(w, h, rng)) comparison.check(c);
  }
  comparison.expect_every_plan_ran();
}

// A set of more than 2^16 values turns from hashed to a bitset once it holds about
// universe / 64 members: a thousand distinct columns, rows and residues on such boards.
TEST(BoardShapes, SetsThatTurnIntoBitsetsMatchTheRules) {
  Comparison comparison;
  for (const auto& [w, h] : {std::pair{70001, 3}, {70002, 2}, {7, 70001}, {kMax, 2}}) {
    BoardCase c{w, h, {}};
    for (int64_t i = 0; i < 1100; ++i) {
      c.positions.emplace_back(static_cast<int32_t>(1 + i * (int64_t{w} - 1) / 1100),
                               static_cast<int32_t>(1 + (i * 7919) % h));
    }
    comparison.check(c);
  }
}

// The line reference itself against the cell-by-cell simulation, each of its two ways, on
// every small shape with crowded and scattered pieces.
TEST(BoardShapes, LineReferenceMatchesTheCellReference) {
  std::mt19937 rng(10);
  for (int i = 0; i < 3000; ++i) {
    const auto side = [&] { return std::uniform_int_distribution<int32_t>(1, 60)(rng); };
    const BoardCase c = crowded_case(rng, side(), side(), 10);
    const reference::LineReference lines(c.width, c.height, c.positions);
    const int64_t expected = cell_reference_result(c) - 1;
    ASSERT_EQ(lines.free_narrow(), expected) << c.as_input();
    ASSERT_EQ(lines.free_wide(), expected) << c.as_input();
  }
}

// Pieces anywhere on the board, some crowded: on giant sides crowding alone would leave
// most of each residue range untouched.
BoardCase scattered_case(std::mt19937& rng, int32_t w, int32_t h, int max_pieces) {
  BoardCase c = crowded_case(rng, w, h, max_pieces / 2);
  const int extra = std::uniform_int_distribution<int>(0, max_pieces / 2)(rng);
  for (int j = 0; j < extra; ++j) {
    c.positions.emplace_back(std::uniform_int_distribution<int32_t>(1, w)(rng),
                             std::uniform_int_distribution<int32_t>(1, h)(rng));
  }
  return c;
}

// A side drawn evenly on a log scale from lo to hi, or one of hi's neighbours.
int32_t log_side(std::mt19937& rng, int32_t lo, int32_t hi) {
  if (rng() % 4 == 0) return hi - static_cast<int32_t>(rng() % 3);
  const double t = std::uniform_real_distribution<double>(std::log(lo), std::log(hi))(rng);
  return std::clamp(static_cast<int32_t>(std::exp(t)), lo, hi);
}

// Narrow boards up to the largest height and wide ones up to the largest width, against
// the line reference under every plan that fits.
TEST(BoardShapes, GiantSidesMatchTheLineReference) {
  std::mt19937 rng(11);
  Comparison comparison;
  const int cases = FREECELLS_SLOW_TESTS ? 1500 : 150;
  for (int i = 0; i < cases; ++i) {
    const int32_t long_side = log_side(rng, 1000, kMax), short_side = log_side(rng, 1, 120);
    const bool narrow = i % 2 == 0;
    comparison.check(narrow ? scattered_case(rng, short_side, long_side, 40)
                            : scattered_case(rng, long_side, short_side, 40));
  }
}

// Boards taller than wide, up to the largest sides: a marked column meets a residue of D on
// walks of up to H / W steps over A, which wrap round A's residues (W + 1 > (W - 1)) and, on
// the narrower of them, lap them many times. No reference reaches most of these; every way
// that fits must agree (through D, through ranks and through A above all).
TEST(BoardShapes, TallBoardsAgreeUnderEveryWay) {
  std::mt19937 rng(13);
  Comparison comparison;
  const int cases = FREECELLS_SLOW_TESTS ? 600 : 60;
  for (int i = 0; i < cases; ++i) {
    const int32_t w = log_side(rng, 3, kMax), h = log_side(rng, w, kMax);
    comparison.check(scattered_case(rng, w, h, 300));
  }
}

}  // namespace
}  // namespace freecells::testing
