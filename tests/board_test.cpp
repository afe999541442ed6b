// The board against the rules: known answers, then the reference simulation exhaustively on
// every small board and placement and randomly beyond, for every counting method.
#include <gtest/gtest.h>

#include <random>

#include "tests/board_cases.hpp"

namespace freecells::testing {
namespace {

// Compares every counting plan with the reference (or, where none can run, with the first
// plan); reports the first few mismatches in input format.
class Comparison {
 public:
  explicit Comparison(std::vector<NamedPlan> plans = every_plan()) : plans_(std::move(plans)) {}

  void check(const BoardCase& c) { check(c, reference_result(c), "the rules give"); }

  void check_agreement(const BoardCase& c) {
    check(c, board_result(board_, c, plans_[0].plan), (plans_[0].name + " gives").c_str());
  }

 private:
  void check(const BoardCase& c, int64_t expected, const std::string& source) {
    for (const NamedPlan& plan : plans_) {
      const int64_t got = board_result(board_, c, plan.plan);
      if (got != expected && ++failures_ <= 5) {
        ADD_FAILURE() << plan.name << " gives " << got << ", " << source << " " << expected
                      << " for:\n"
                      << c.as_input();
      }
    }
  }

  std::vector<NamedPlan> plans_;
  Board board_;
  int failures_ = 0;
};

TEST(Board, KnownResults) {
  const struct {
    BoardCase board;
    int64_t expected;
  } rows[] = {
      {{3, 3, {{2, 2}}}, 1},
      {{3, 3, {}}, 10},
      {{1, 1, {}}, 2},
      {{0, 5, {}}, 1},
      {{5, 0, {{1, 1}}}, 1},
      {{4, 4, {{2, 2}}}, 3},
      {{8, 8, {{1, 1}}}, 37},
      {{8, 8, {{4, 5}}}, 35},
      {{8, 8, {{1, 1}, {8, 8}}}, 25},
      {{8, 8, {{1, 1}, {1, 1}}}, 37},
      {{2, 3, {{1, 1}}}, 1},
      {{5, 1, {{3, 1}}}, 1},
      {{1, 4, {{1, 2}}}, 1},                           // W = 1: rays of step 0 end at once
      {{3, 3, {{0, 1}, {4, 1}, {1, 0}, {1, 4}}}, 10},  // off the board: nothing marked
      {{-3, -4, {{-1, -1}}}, 13},                      // both negative: W*H cells, none reachable
      {{-3, 4, {}}, 1},
      {{46341, 46341, {}}, 2147488282},  // past the 32-bit range: exact
      {{2147483647, 2147483647, {}}, 4611686014132420610},
      {{-2147483647 - 1, -2147483647 - 1, {}}, 4611686018427387905},
      {{2147483647, 1, {{5, 1}}}, 1},
      {{1, 2147483647, {{1, 2147483647}}}, 1},
  };
  Board board;
  for (const auto& row : rows) {
    EXPECT_EQ(board_result(board, row.board), row.expected) << row.board.as_input();
  }
}

// Found by the stream fuzzer: the off-board check subtracted 1 from x in int, which
// overflows for x = -2147483648 (UBSan stops the test build there).
TEST(Board, MostNegativePositionDoesNotOverflowTheBoundsCheck) {
  constexpr int32_t kMin = -2147483647 - 1;
  Board board;
  for (const CountPlan& plan : {CountPlan{}, CountPlan{CountMethod::row_sweep, {}}}) {
    for (const int32_t side : {2, 8, 100}) {  // both ways of keeping a board
      EXPECT_EQ(board_result(board, {side, side, {{kMin, 1}, {1, kMin}, {kMin, kMin}}}, plan),
                int64_t{side} * side + 1);
    }
  }
}

// Every board from -2x-2 to 7x7 with every single position (on and just off the board) and
// every pair of positions on it.
TEST(Board, MatchesRulesOnEverySmallPlacement) {
  Comparison comparison;
  for (int32_t w = -2; w <= 7; ++w) {
    for (int32_t h = -2; h <= 7; ++h) {
      comparison.check({w, h, {}});
      for (int32_t x1 = 0; x1 <= w + 1; ++x1) {
        for (int32_t y1 = 0; y1 <= h + 1; ++y1) {
          comparison.check({w, h, {{x1, y1}}});
          if (x1 < 1 || x1 > w || y1 < 1 || y1 > h) continue;
          for (int32_t x2 = 1; x2 <= w; ++x2) {
            for (int32_t y2 = 1; y2 <= h; ++y2) comparison.check({w, h, {{x1, y1}, {x2, y2}}});
          }
        }
      }
    }
  }
}

// Random boards up to 40x40 with pieces crowded into tiny ranges so that rows, columns and
// rays collide often; a few positions fall off the board.
TEST(Board, MatchesRulesOnRandomBoards) {
  std::mt19937 rng(20261215);
  const int cases = FREECELLS_SLOW_TESTS ? 20000 : 2000;
  Comparison comparison;
  for (int i = 0; i < cases; ++i) {
    const int32_t w = std::uniform_int_distribution<int32_t>(1, 40)(rng);
    const int32_t h = std::uniform_int_distribution<int32_t>(1, 40)(rng);
    // Positions fall in a small window [ox, ox + span], which may reach one past each edge.
    const auto pick = [&](int32_t lo, int32_t hi) {
      return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    const int32_t span_x = pick(0, w / 4 + 1);
    const int32_t span_y = pick(0, h / 4 + 1);
    const int32_t ox = pick(0, w - span_x + 1);
    const int32_t oy = pick(0, h - span_y + 1);
    BoardCase c{w, h, {}};
    const int k = pick(0, 12);
    for (int j = 0; j < k; ++j)
      c.positions.emplace_back(ox + pick(0, span_x), oy + pick(0, span_y));
    comparison.check(c);
  }
}

// Random pieces crowded into a few small windows of a board of any size, so that rows,
// columns and residues collide; some positions fall one past an edge.
BoardCase crowded_case(std::mt19937& rng, int32_t w, int32_t h, int max_pieces) {
  const auto pick = [&](int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
  };
  BoardCase c{w, h, {}};
  const int64_t k = pick(1, max_pieces);
  const int64_t windows = pick(1, 3);
  for (int64_t win = 0; win < windows; ++win) {
    const int64_t span_x = std::min<int64_t>(pick(0, 6), w),
                  span_y = std::min<int64_t>(pick(0, 6), h);
    const int64_t ox = pick(0, w - span_x + 1), oy = pick(0, h - span_y + 1);
    for (int64_t j = 0; j < k / windows; ++j) {
      c.positions.emplace_back(static_cast<int32_t>(ox + pick(0, span_x)),
                               static_cast<int32_t>(oy + pick(0, span_y)));
    }
  }
  return c;
}

// Mid-sized boards of mixed shapes (tall, wide, odd and even W): every method and way must
// agree with the row sweep.
TEST(Board, MethodsAgreeOnMidSizedBoards) {
  std::mt19937 rng(4);
  Comparison comparison;
  const int cases = FREECELLS_SLOW_TESTS ? 3000 : 300;
  for (int i = 0; i < cases; ++i) {
    const auto side = [&] { return std::uniform_int_distribution<int32_t>(3, 3000)(rng); };
    comparison.check_agreement(crowded_case(rng, side(), side(), 200));
  }
}

// The largest boards, where only the sparse count can run: its ways must agree.
TEST(Board, SparseWaysAgreeOnTheLargestBoards) {
  std::mt19937 rng(5);
  std::vector<NamedPlan> plans;
  for (NamedPlan& plan : every_plan()) {
    if (plan.plan.method == CountMethod::sparse_sets && !plan.plan.ways.columns_cell_by_cell &&
        !plan.plan.ways.rows_cell_by_cell) {
      plans.push_back(std::move(plan));
    }
  }
  Comparison comparison(plans);
  const int32_t sides[] = {2147483647, 2147483646, 2147483645, 1000003, 65537, 3, 4};
  for (int i = 0; i < 400; ++i) {
    const auto side = [&] { return sides[std::uniform_int_distribution<int>(0, 6)(rng)]; };
    comparison.check_agreement(crowded_case(rng, side(), side(), 60));
  }
}

}  // namespace
}  // namespace freecells::testing
