// A case counted in parts: the N parts add up to the board's result, for every shape of the
// shape table and for the cases that the plan really splits, whatever N, and whichever ways
// each part's host would pick (the copies' prices forced apart from part to part).
#include "board/count/parts.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <tuple>
#include <vector>

#include "board/count/cost/count_costs.hpp"
#include "board/count/count_scratch.hpp"
#include "board/count/kernels/merges/lap_pairs.hpp"
#include "board/count/kernels/merges/sorted_merge.hpp"
#include "board/count/kernels/sums/rank_sums.hpp"
#include "board/count/kernels/sums/word_loops.hpp"
#include "board/set_board.hpp"
#include "tests/board_shapes.hpp"

namespace freecells::testing {
namespace {

// A processor with no vector copy: its ways differ from the reference's.
constexpr Prices kPortable{4, 80, 64, 96, 80};

// The result of a case, and its parts summed, on the product board (default plan) and on the
// set board with every case split (`whole_below` 0), odd parts priced as the portable copies.
struct PartSums {
  int64_t result = 0;
  int64_t parts_of_board = 0;
  int64_t split_parts = 0;
};

PartSums sums(const BoardCase& c, int64_t parts, int64_t whole_below = 0) {
  PartSums out;
  Board board;
  board.reset(c.width, c.height);
  for (const auto& [x, y] : c.positions) board.mark(x, y);
  out.result = board.result();
  for (int64_t i = 0; i < parts; ++i) out.parts_of_board += board.result_part(i, parts);
  SetBoard sets;
  sets.reset(c.width, c.height);
  for (const auto& [x, y] : c.positions) {
    if (c.on_board(x, y)) sets.mark(x, y);
  }
  CountScratch scratch;
  out.split_parts = 1;  // the + 1 of the result, which part 0 carries
  for (int64_t i = 0; i < parts; ++i) {
    out.split_parts += count_part(sets.marks(), scratch, i, parts, whole_below,
                                  i % 2 ? kPortable : Prices::reference());
  }
  return out;
}

void expect_sums(const BoardCase& c, int64_t parts, int64_t whole_below = 0) {
  const PartSums s = sums(c, parts, whole_below);
  EXPECT_EQ(s.parts_of_board, s.result) << parts << " parts of\n" << c.as_input();
  EXPECT_EQ(s.split_parts, s.result) << parts << " split parts of\n" << c.as_input();
}

TEST(Parts, EveryShapeAddsUpInAnyNumberOfParts) {
  std::mt19937 rng(21);
  for (const auto& [w, h] : shape_table()) {
    for (const BoardCase& c : placements(w, h, rng)) {
      for (const int64_t parts : {1, 2, 3, 7, 64}) expect_sums(c, parts);
    }
  }
}

// The edges the plan tells apart: no piece, W = 1 and 2, no cells, both sides negative,
// positions off the board, every row marked, a one-word board; and N far past the lines.
TEST(Parts, EdgeCasesAddUp) {
  const BoardCase cases[] = {
      {100, 100, {}},
      {1, 50, {{1, 7}}},
      {2, 9, {{2, 3}}},
      {0, 5, {{1, 1}}},
      {-4, -6, {{1, 1}}},
      {50, 60, {{0, 3}, {51, 2}, {3, 61}, {-2147483647 - 1, 2147483647}}},
      {40, 3, {{1, 1}, {5, 2}, {9, 3}}},
      {8, 8, {{1, 1}, {8, 8}}},
      {2147483647, 2147483647, {{1, 1}, {2147483647, 2147483647}, {5, 9}}},
  };
  for (const BoardCase& c : cases) {
    for (const int64_t parts : {1, 2, 5, 1000}) expect_sums(c, parts);
  }
}

// Where the plan splits at its own threshold: the sparse count on the largest square, the row
// sweep on a tall board of few pieces; every part carries its share.
TEST(Parts, CasesThePlanSplitsAddUp) {
  std::mt19937 rng(22);
  const auto random_case = [&](int32_t w, int32_t h, int k) {
    BoardCase c{w, h, {}};
    for (int j = 0; j < k; ++j) {
      c.positions.emplace_back(std::uniform_int_distribution<int32_t>(1, w)(rng),
                               std::uniform_int_distribution<int32_t>(1, h)(rng));
    }
    return c;
  };
  for (const BoardCase& c :
       {random_case(2147483647, 2147483647, 4000), random_case(100000, 200000, 100000)}) {
    SetBoard sets;
    sets.reset(c.width, c.height);
    for (const auto& [x, y] : c.positions) sets.mark(x, y);
    const PartPlan plan = plan_part(sets.marks(), 1, 2);
    EXPECT_FALSE(plan.whole) << c.as_input();
    EXPECT_EQ(plan.sweep, c.width == 100000);
    for (const int64_t parts : {2, 3, 7}) expect_sums(c, parts, kWholeBelow);
  }
}

// How the plan deals: a case it does not split goes whole to part 0; one it splits gives every
// part an even share, the shares together covering every row of the sweep, or every marked
// column and row of the sparse count, once.
TEST(Parts, SmallCasesGoWholeToPartZeroAndSplitCasesDealEvenShares) {
  SetBoard small;
  small.reset(8, 9);
  small.mark(1, 1);
  small.mark(8, 8);
  EXPECT_TRUE(plan_part(small.marks(), 1, 2).whole);
  Board whole;
  whole.reset(8, 9);
  whole.mark(1, 1);
  whole.mark(8, 8);
  EXPECT_EQ(whole.result_part(0, 3), whole.result());
  EXPECT_EQ(whole.result_part(2, 3), 0);

  std::mt19937 rng(23);
  for (const auto& [w, h, k] :
       {std::tuple{2147483647, 2147483647, 4000}, std::tuple{100000, 200000, 100000}}) {
    SetBoard sets;
    sets.reset(w, h);
    for (int j = 0; j < k; ++j) {
      sets.mark(std::uniform_int_distribution<int32_t>(1, w)(rng),
                std::uniform_int_distribution<int32_t>(1, h)(rng));
    }
    const Marks& marks = sets.marks();
    for (const int64_t parts : {2, 3, 7}) {
      // Lines of each part: rows of the sweep, or marked columns and rows by value.
      std::vector<int64_t> columns(static_cast<std::size_t>(parts)),
          rows(static_cast<std::size_t>(parts));
      for (int64_t i = 0; i < parts; ++i) {
        const PartPlan plan = plan_part(marks, i, parts);
        ASSERT_FALSE(plan.whole);
        const LineShare& share = plan.share;
        const auto in = [](uint32_t v, uint64_t from, uint64_t to) { return v >= from && v < to; };
        if (plan.sweep) {
          rows[static_cast<std::size_t>(i)] =
              static_cast<int64_t>(std::min<uint64_t>(share.rows_to, static_cast<uint64_t>(h))) -
              static_cast<int64_t>(share.rows_from);
        } else {
          marks.columns.for_each([&](uint32_t v) {
            columns[static_cast<std::size_t>(i)] += in(v, share.columns_from, share.columns_to);
          });
          marks.rows.for_each([&](uint32_t v) {
            rows[static_cast<std::size_t>(i)] += in(v, share.rows_from, share.rows_to);
          });
        }
        EXPECT_EQ(share.unmarked_cells, plan.sweep || i == 0) << i << " of " << parts;
      }
      const bool sweep = plan_part(marks, 0, parts).sweep;
      const int64_t all_rows = sweep ? h : static_cast<int64_t>(marks.rows.size());
      const int64_t all_columns = sweep ? 0 : static_cast<int64_t>(marks.columns.size());
      for (const auto& [share, all] : {std::pair{&columns, all_columns}, {&rows, all_rows}}) {
        int64_t sum = 0;
        for (const int64_t n : *share) {
          sum += n;
          EXPECT_LE(std::abs(n * parts - all), parts) << w << " x " << h << " in " << parts;
        }
        EXPECT_EQ(sum, all) << w << " x " << h << " in " << parts;
      }
    }
  }
}

// The plan prices alike on every processor: the reference prices are this build's fastest
// copies where it has vector copies.
// A share of the row sweep may start anywhere up to 2^64 - 1: shares past the board's rows,
// even past 2^63, count nothing, and shares that meet the rows count just those.
TEST(Parts, RowSweepSharesAnywhereInSixtyFourBits) {
  SetBoard sets;
  sets.reset(40, 30);
  for (const auto& [x, y] : {std::pair{3, 4}, {17, 9}, {40, 30}}) sets.mark(x, y);
  const Marks& marks = sets.marks();
  CountScratch scratch;
  const int64_t whole = count_by_row_sweep(marks, scratch);
  const uint64_t top = uint64_t{1} << 63;
  for (const auto& [from, to, expected] : {std::tuple{top, UINT64_MAX, int64_t{0}},
                                           {top - 1, top, 0},
                                           {UINT64_MAX, UINT64_MAX, 0},
                                           {30, top, 0},
                                           {0, top, whole},
                                           {0, UINT64_MAX, whole}}) {
    LineShare share;
    share.rows_from = from;
    share.rows_to = to;
    EXPECT_EQ(count_by_row_sweep(marks, scratch, share), expected) << from << ".." << to;
  }
  LineShare first, rest;
  first.rows_to = 11;
  rest.rows_from = 11;
  EXPECT_EQ(count_by_row_sweep(marks, scratch, first) + count_by_row_sweep(marks, scratch, rest),
            whole);
}

TEST(Parts, ReferencePricesAreTheFastestCopies) {
#if FREECELLS_VECTOR_COPIES
  const Prices& reference = Prices::reference();
  EXPECT_EQ(reference.word, word_loops::copies().front().price);
  EXPECT_EQ(reference.merge_per_8, sorted_merge::copies().front().price);
  EXPECT_EQ(reference.merge_long_thirds, sorted_merge::copies().front().entry.long_list_thirds);
  EXPECT_EQ(reference.rank_per_8, rank_sums::copies().front().price);
  EXPECT_EQ(reference.window_per_8, rank_sums::copies().front().entry.window_price);
  EXPECT_EQ(reference.lap_pairs_per_8, lap_pairs::copies().front().price);
#else
  GTEST_SKIP() << "the vector copies are for x86-64";
#endif
}

}  // namespace
}  // namespace freecells::testing
