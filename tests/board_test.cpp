// The board against the rules: known answers, then the reference simulation exhaustively on
// every small board and placement and randomly beyond, under every counting plan.
#include <gtest/gtest.h>

#include <random>

#include "tests/board_comparison.hpp"

namespace freecells::testing {
namespace {

constexpr int32_t kMin = -2147483647 - 1;
constexpr int32_t kMax = 2147483647;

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
      {{64, 1, {{5, 1}}}, 1},                          // the one-word board's whole row
      {{1, 4, {{1, 2}}}, 1},                           // W = 1: rays of step 0 end at once
      {{3, 3, {{0, 1}, {4, 1}, {1, 0}, {1, 4}}}, 10},  // off the board: nothing marked
      {{-3, -4, {{-1, -1}}}, 13},                      // both negative: W*H cells, none reachable
      {{-3, 4, {}}, 1},
      {{46341, 46341, {}}, 2147488282},  // past the 32-bit range: exact
      {{kMax, kMax, {}}, 4611686014132420610},
      {{kMin, kMin, {}}, 4611686018427387905},
      {{kMax, 1, {{5, 1}}}, 1},
      {{1, kMax, {{1, kMax}}}, 1},
      // The most negative position: x - 1 in int would overflow in the bounds check (found
      // by the stream fuzzer); on every kind of board it marks nothing.
      {{2, 2, {{kMin, 1}, {1, kMin}, {kMin, kMin}}}, 5},
      {{8, 8, {{kMin, 1}, {1, kMin}, {kMin, kMin}}}, 65},
      {{100, 100, {{kMin, 1}, {1, kMin}, {kMin, kMin}}}, 10001},
  };
  Comparison comparison;
  for (const auto& row : rows) comparison.expect(row.board, row.expected);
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

// Random boards up to 40x40 with pieces crowded into tiny windows.
TEST(Board, MatchesRulesOnRandomBoards) {
  std::mt19937 rng(20261215);
  const int cases = FREECELLS_SLOW_TESTS ? 20000 : 2000;
  Comparison comparison;
  for (int i = 0; i < cases; ++i) {
    const auto side = [&] { return std::uniform_int_distribution<int32_t>(1, 40)(rng); };
    comparison.check(crowded_case(rng, side(), side(), 12));
  }
}

// Mid-sized boards of mixed shapes (tall, wide, odd and even W): every plan must agree with
// the product board.
TEST(Board, MethodsAgreeOnMidSizedBoards) {
  std::mt19937 rng(4);
  Comparison comparison;
  const int cases = FREECELLS_SLOW_TESTS ? 3000 : 300;
  for (int i = 0; i < cases; ++i) {
    const auto side = [&] { return std::uniform_int_distribution<int32_t>(3, 3000)(rng); };
    comparison.check_agreement(crowded_case(rng, side(), side(), 200));
  }
}

// The largest boards, beyond both references: every plan that fits must agree.
TEST(Board, PlansAgreeOnTheLargestBoards) {
  std::mt19937 rng(5);
  Comparison comparison;
  const int32_t sides[] = {kMax, kMax - 1, kMax - 2, 1000003, 65537, 3, 4};
  for (int i = 0; i < 400; ++i) {
    const auto side = [&] { return sides[std::uniform_int_distribution<int>(0, 6)(rng)]; };
    comparison.check_agreement(crowded_case(rng, side(), side(), 60));
  }
}

}  // namespace
}  // namespace freecells::testing
