// The counting at every shape where it branches, and on sides up to 2147483647, against the
// references: the cell-by-cell simulation and, beyond it, the line reference (itself checked
// against the simulation first).
#include "tests/board_shapes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/board_comparison.hpp"

namespace freecells::testing {
namespace {

// Shapes on each side of every branch on a size or a shape in board/.
TEST(BoardShapes, EveryBranchOfTheCountMatchesTheRules) {
  std::mt19937 rng(9);
  Comparison comparison;
  for (const auto& [w, h] : shape_table()) {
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
  // Columns of two and three laps of W + 1 rows, the last a few rows or most of a lap, with
  // pieces few enough for the merged laps to count them (sqrt(W) to W / 40), so that a few
  // members of A lie 2 or 4 apart: values that two copies of A share.
  for (int i = 0; i < 40; ++i) {
    const int32_t w = std::uniform_int_distribution<int32_t>(2000, 40000)(rng);
    const int32_t laps = std::uniform_int_distribution<int32_t>(2, 3)(rng);
    const int32_t h = (w + 1) * laps - std::uniform_int_distribution<int32_t>(-3, w / 3)(rng);
    BoardCase c{w, h, {}};
    const int k = std::uniform_int_distribution<int>(static_cast<int>(std::sqrt(w)), w / 40)(rng);
    for (int j = 0; j < k; ++j) {
      c.positions.emplace_back(std::uniform_int_distribution<int32_t>(1, w)(rng),
                               std::uniform_int_distribution<int32_t>(1, h)(rng));
    }
    comparison.check(c);
  }
  // The same with the merged laps' edges marked: antidiagonal residues 0 and 2 (so 0 is a
  // value two copies of A share), the columns W - 1, W and the middle ones, whose cells on D
  // meet it at residues 0, W - 1 and W, and diagonals there.
  for (int i = 0; i < 40; ++i) {
    const int32_t w = std::uniform_int_distribution<int32_t>(10000, 30000)(rng);
    const int32_t q1 = w + 1, q2 = w - 1, h = 3 * q1 - (i % 2 == 0 ? -2 : w / 4);
    BoardCase c{w, h, {{1, q2}, {3, q2}}};
    // A piece in column x on diagonal residue d = x - y + 1 (mod W + 1): y - 1 = x - d, taken
    // mod W + 1.
    const auto on_diagonal = [&](int32_t x, int32_t d) {
      c.positions.emplace_back(x, ((x - d) % q1 + q1) % q1 + 1);
    };
    for (const int32_t x : {q2, w, q2 / 2, q2 / 2 + 1}) {
      for (const int32_t d : {0, q2, w}) on_diagonal(x, d);
    }
    for (int j = 0; j < 100; ++j) {
      c.positions.emplace_back(std::uniform_int_distribution<int32_t>(1, w)(rng),
                               std::uniform_int_distribution<int32_t>(1, h)(rng));
    }
    comparison.check(c);
  }
}

}  // namespace
}  // namespace freecells::testing
