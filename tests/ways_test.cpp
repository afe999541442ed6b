// The tables of ways: one row a way, found by its way, under a name of its own; the cost
// model picks the first of the cheapest usable rows (the tables' order is the tie order).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "board/count/cost/count_costs.hpp"
#include "board/count/count.hpp"
#include "board/count/kernels/merges/lap_pairs.hpp"
#include "board/count/kernels/merges/sorted_merge.hpp"
#include "board/count/kernels/sums/rank_sums.hpp"
#include "board/count/kernels/sums/word_loops.hpp"
#include "board/count/ways/way_table.hpp"

namespace freecells {
namespace {

template <class Way>
void expect_one_row_a_way(std::span<const WayRow<Way>> table) {
  std::set<int> ways;
  std::set<std::string> names;
  for (const WayRow<Way>& row : table) {
    EXPECT_TRUE(ways.insert(static_cast<int>(row.way)).second) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_EQ(&way_row(row.way), &row) << row.name;
  }
  // The enumerators run from 0 with no gaps: every one of them has a row.
  EXPECT_EQ(*ways.begin(), 0);
  EXPECT_EQ(*ways.rbegin(), static_cast<int>(table.size()) - 1);
}

TEST(Ways, EveryWayHasOneRowAndAName) {
  expect_one_row_a_way(column_ways());
  expect_one_row_a_way(row_ways());
}

// Where costs tie, the earlier row wins; an unusable row is never picked, however cheap.
TEST(Ways, TheCheapestUsableRowWinsAndTiesGoToTheEarlierRow) {
  const WayRow<RowWay> tied[] = {
      {RowWay::by_windows, "unusable", [](const BoardSizes&) { return false; },
       [](const BoardSizes&) { return int64_t{0}; }, [](const BoardSizes&) { return int64_t{1}; },
       nullptr},
      {RowWay::cell_by_cell, "first", [](const BoardSizes&) { return true; },
       [](const BoardSizes&) { return int64_t{0}; }, [](const BoardSizes&) { return int64_t{5}; },
       nullptr},
      {RowWay::by_merges, "second", [](const BoardSizes&) { return true; },
       [](const BoardSizes&) { return int64_t{0}; }, [](const BoardSizes&) { return int64_t{5}; },
       nullptr},
      {RowWay::by_residues, "dearer", [](const BoardSizes&) { return true; },
       [](const BoardSizes&) { return int64_t{0}; }, [](const BoardSizes&) { return int64_t{6}; },
       nullptr},
  };
  const BoardSizes any{10, 10, 1, 1, 1, 1};
  EXPECT_EQ(std::string(cheapest(std::span<const WayRow<RowWay>>(tied), any).name), "first");
}

// The picks on shapes where each way is the cheapest, at the reference prices (a processor's
// own prices move the seams between the ways priced by copies).
TEST(Ways, PicksOnShapesThatDecide) {
  const auto sizes = [](int64_t width, int64_t height, int64_t columns, int64_t rows,
                        int64_t diagonals, int64_t antidiagonals) {
    return BoardSizes{width, height, columns, rows, diagonals, antidiagonals, Prices::reference()};
  };
  // A square board of 1000 with ten pieces: windows for both.
  const BoardSizes small_square = sizes(1000, 1000, 10, 10, 10, 10);
  EXPECT_EQ(cheapest(column_ways(), small_square).way, ColumnWay::by_windows);
  EXPECT_EQ(cheapest(row_ways(), small_square).way, RowWay::by_windows);
  // Columns longer than 2^24 cells rule the windows out; a column of 3 cells is cheapest
  // cell by cell.
  const BoardSizes wide_and_short = sizes(2147483647, 3, 2, 2, 10, 10);
  EXPECT_EQ(cheapest(column_ways(), wide_and_short).way, ColumnWay::cell_by_cell);
  EXPECT_EQ(cheapest(row_ways(), wide_and_short).way, RowWay::by_residues);
  // On the largest square with few residues: through A only where strictly cheaper (fewer
  // antidiagonal residues than diagonal ones), else through D.
  EXPECT_EQ(cheapest(column_ways(), sizes(2147483647, 2147483647, 3, 3, 40, 1)).way,
            ColumnWay::through_antidiagonals);
  EXPECT_EQ(cheapest(column_ways(), sizes(2147483647, 2147483647, 3, 3, 5, 5)).way,
            ColumnWay::through_diagonals);
  // Columns taller than 2^24 on boards wide enough that the walks keep no tables: through
  // windows where a walk's unfinished lap is a window of few members of A (3*10^6 wide, 34
  // steps), through ranks where it holds hundreds (3*10^5 wide, 7159 steps: 238 members),
  // and not offered past 1024 (3*10^4 wide: 3860).
  EXPECT_EQ(cheapest(column_ways(), sizes(3000000, 100000000, 10000, 10000, 10000, 10000)).way,
            ColumnWay::through_windows);
  EXPECT_EQ(cheapest(column_ways(), sizes(300000, 2147483647, 10000, 10000, 10000, 10000)).way,
            ColumnWay::through_ranks);
  EXPECT_TRUE(way_row(ColumnWay::through_windows)
                  .usable(sizes(300000, 2147483647, 10000, 10000, 10000, 10000)));
  EXPECT_FALSE(way_row(ColumnWay::through_windows)
                   .usable(sizes(30000, 2147483647, 10000, 10000, 10000, 10000)));
  // Column merges go a lap of W + 1 rows at a time: one row past W + 1 adds a lap of one row,
  // not a step to another way; three laps cost about three times one.
  const auto merges_per_column = [&sizes](int64_t height) {
    return way_row(ColumnWay::by_merges)
        .per_line(sizes(1000000, height, 10000, 10000, 10000, 10000));
  };
  EXPECT_EQ(cheapest(column_ways(), sizes(1000000, 1000002, 10000, 10000, 10000, 10000)).way,
            ColumnWay::by_merges);
  EXPECT_LT(merges_per_column(1000002), merges_per_column(1000001) * 5 / 4);
  EXPECT_GT(merges_per_column(3000003), merges_per_column(1000001) * 29 / 10);
  EXPECT_LT(merges_per_column(3000003), merges_per_column(1000001) * 31 / 10);
  // Laps at once: cheaper than lap by lap from 2W tall (1.5W stays lap by lap, where the
  // second lap is half a lap), and than the walks through windows. With VP2INTERSECT (the
  // reference) two laps merge against the union of A's copies and three to eight laps go as
  // shifted pairs; with AVX2 merges the portable lap pairs are never picked.
  const auto cheapest_at = [](int64_t height, const Prices& prices) {
    return cheapest(column_ways(), BoardSizes{1000000, height, 10000, 10000, 10000, 10000, prices})
        .way;
  };
  const Prices& vp2intersect = Prices::reference();
  const Prices avx2{1, 4, 4, 6, 40, 2};
  EXPECT_EQ(cheapest_at(1500000, vp2intersect), ColumnWay::by_merges);
  EXPECT_EQ(cheapest_at(2000000, vp2intersect), ColumnWay::by_merged_laps);
  EXPECT_EQ(cheapest_at(3000000, vp2intersect), ColumnWay::by_shifted_laps);
  EXPECT_EQ(cheapest_at(3000004, vp2intersect), ColumnWay::by_shifted_laps);
  EXPECT_EQ(cheapest_at(8000000, vp2intersect), ColumnWay::by_lap_counts);
  for (const int64_t height : {2000000, 3000000, 5000000, 8000000}) {
    EXPECT_NE(cheapest_at(height, avx2), ColumnWay::by_shifted_laps) << height;
  }
}

// The prices of a processor with AVX2 alone: the AVX2 rows of the tables of copies.
constexpr Prices kAvx2Only{2, 4, 8, 9, 4, 2};

template <class Entry>
const CopyRow<Entry>& row_named(std::span<const CopyRow<Entry>> table, std::string_view name) {
  const auto row = std::find_if(table.begin(), table.end(),
                                [&](const CopyRow<Entry>& r) { return r.name == name; });
  EXPECT_NE(row, table.end()) << name;
  return row == table.end() ? table.back() : *row;
}

TEST(Ways, TheAvx2OnlyPricesAreTheTablesAvx2Rows) {
#if FREECELLS_VECTOR_COPIES
  EXPECT_EQ(kAvx2Only.word, row_named(word_loops::copies(), "words-avx2").price);
  const CopyRow<sorted_merge::Entry>& merge = row_named(sorted_merge::copies(), "merge-avx2");
  EXPECT_EQ(kAvx2Only.merge_per_8, merge.price);
  EXPECT_EQ(kAvx2Only.merge_long_thirds, merge.entry.long_list_thirds);
  const CopyRow<rank_sums::Entry>& ranks = row_named(rank_sums::copies(), "ranks-avx2");
  EXPECT_EQ(kAvx2Only.rank_per_8, ranks.price);
  EXPECT_EQ(kAvx2Only.window_per_8, ranks.entry.window_price);
  EXPECT_EQ(kAvx2Only.lap_pairs_per_8, row_named(lap_pairs::copies(), "laps-avx2").price);
#else
  GTEST_SKIP() << "the vector copies are for x86-64";
#endif
}

// The lap counts' table is a byte a residue: made for boards 3 to 2^23 wide, for the laps the
// merged laps take (2 to 16), and priced dearer as it outgrows the second-level cache. The picks
// are the ways of laps at once that freecells_ways times fastest on each kind (built with
// VP2INTERSECT, and as AVX2-only), K pieces at random.
TEST(Ways, LapCountsWhereTheirTableFits) {
  // |D| = |A| = members: the table may take 64 bytes a member, so 1280000 residues at 10^4.
  const auto sizes = [](int64_t width, int64_t height, int64_t members, const Prices& prices) {
    const int64_t lines = std::min(members, std::min(width, height));
    return BoardSizes{width, height, lines, lines, members, members, prices};
  };
  const struct {
    int64_t width, height, members;
    bool usable;
  } fits[] = {
      {1000000, 1500000, 10000, false},
      {1000000, 2000000, 10000, true},
      {1000000, 16016015, 10000, true},
      {1000000, 17017000, 10000, false},
      {1280001, 2560004, 10000, true},
      {1280002, 2560006, 10000, false},
      {8388608, 16777218, 65536, true},
      {8388609, 16777220, 65536, false},
      {8388607, 41943040, 10, false},
      {3, 7, 1, true},
      {3, 64, 1, true},
      {3, 68, 1, false},
      {2, 7, 1, false},
  };
  for (const auto& c : fits) {
    EXPECT_EQ(
        way_row(ColumnWay::by_lap_counts).usable(sizes(c.width, c.height, c.members, kAvx2Only)),
        c.usable)
        << c.width << " x " << c.height << " with " << c.members << " members";
  }
  const struct {
    int64_t width, height, pieces;
    ColumnWay with_vp2intersect, with_avx2_alone;
  } picks[] = {
      {1000000, 2000000, 10000, ColumnWay::by_merged_laps, ColumnWay::by_lap_counts},
      {1000000, 3000000, 10000, ColumnWay::by_shifted_laps, ColumnWay::by_lap_counts},
      {1000000, 8000000, 10000, ColumnWay::by_lap_counts, ColumnWay::by_lap_counts},
      {1500000, 4500000, 30000, ColumnWay::by_shifted_laps, ColumnWay::by_lap_counts},
      {3000000, 10000000, 30000, ColumnWay::by_shifted_laps, ColumnWay::by_merged_laps},
      {3000000, 30000000, 30000, ColumnWay::through_windows, ColumnWay::by_lap_counts},
  };
  for (const auto& c : picks) {
    const auto with = [&c](const Prices& prices) {
      const int64_t lines = std::min(c.pieces, std::min(c.width, c.height));
      return BoardSizes{c.width, c.height, lines, lines, c.pieces, c.pieces, prices};
    };
    EXPECT_EQ(cheapest(column_ways(), with(Prices::reference())).way, c.with_vp2intersect)
        << c.width << " x " << c.height << " (VP2INTERSECT)";
    EXPECT_EQ(cheapest(column_ways(), with(kAvx2Only)).way, c.with_avx2_alone)
        << c.width << " x " << c.height << " (AVX2 only)";
  }
}

// The ways a few named shapes are counted by, with K random pieces (so about K marked lines
// of each kind), at the reference prices (the fastest copies, VP2INTERSECT), at the prices of a
// processor with AVX2 merges beside AVX-512 (`avx2`) and at those of one with AVX2 alone (the
// tables' AVX2 rows); docs/how-it-counts.md shows the same table. The AVX2-only rows are the
// ways freecells_ways times fastest there, built as AVX2-only: the shapes of issue 45.
TEST(Ways, NamedShapesCountByTheirWays) {
  const Prices& vp2intersect = Prices::reference();
  const Prices avx2{1, 4, 4, 6, 40, 2};
  const Prices& avx2_only = kAvx2Only;
  constexpr int64_t kMax = 2147483647;
  const struct {
    const char* shape;
    int64_t width, height, pieces;
    const Prices& prices;
    const char* method;  // "row sweep", or the column way and the row way
  } rows[] = {
      {"the largest square, K = 10^4", kMax, kMax, 10000, vp2intersect, "by merges / by merges"},
      {"the largest square, K = 10^4", kMax, kMax, 10000, avx2, "by merges / by merges"},
      {"the largest square, K = 10^5", kMax, kMax, 100000, vp2intersect, "by merges / by merges"},
      {"the largest square, K = 10^5", kMax, kMax, 100000, avx2, "by merges / by merges"},
      {"tall, 10^5 x 10^8, K = 10^4", 100000, 100000000, 10000, vp2intersect,
       "through ranks / by windows"},
      {"tall, 10^5 x 10^8, K = 10^4", 100000, 100000000, 10000, avx2, "through ranks / by windows"},
      {"3 rows taller than wide, 10^6, K = 10^4", 1000000, 1000003, 10000, vp2intersect,
       "by merges / by windows"},
      {"3 rows taller than wide, 10^6, K = 10^4", 1000000, 1000003, 10000, avx2,
       "by windows / by windows"},
      {"a small square, 1000, K = 300", 1000, 1000, 300, vp2intersect, "row sweep"},
      {"the largest square, K = 3*10^4", kMax, kMax, 30000, avx2_only, "by merges / by merges"},
      {"2351082 x 1221698260, K = 3*10^4", 2351082, 1221698260, 30000, avx2_only,
       "through windows / by windows"},
      {"3 times taller than wide, 10^6, K = 3*10^4", 1000000, 3000000, 30000, avx2_only,
       "by lap counts / by windows"},
      {"10^6 x 10^9, K = 3*10^4 (through windows within 5%)", 1000000, 1000000000, 30000, avx2_only,
       "through ranks / by windows"},
      {"twice as tall as wide, 10^6, K = 10^4", 1000000, 2000000, 10000, avx2_only,
       "by lap counts / by windows"},
      {"3 times taller than wide, 10^6, K = 10^4", 1000000, 3000000, 10000, avx2_only,
       "by lap counts / by windows"},
      {"10^6 x 2147483647, K = 3*10^4", 1000000, kMax, 30000, avx2_only,
       "through ranks / by windows"},
      {"3 times taller than wide plus 4, 10^8, K = 3*10^4", 100000000, 300000004, 30000,
       vp2intersect, "by shifted laps / by merges"},
      {"3 times taller than wide plus 4, 10^8, K = 3*10^4 (the union first)", 100000000, 300000004,
       30000, avx2_only, "by merged laps / by merges"},
  };
  for (const auto& row : rows) {
    const int64_t lines = std::min(row.pieces, std::min(row.width, row.height));
    const BoardSizes sizes{row.width, row.height, lines, lines, row.pieces, row.pieces, row.prices};
    const CountCosts costs = estimate_costs(sizes);
    const std::string method =
        costs.row_sweep <= costs.sparse_sets
            ? std::string("row sweep")
            : std::string(way_row(costs.ways.columns).name) + " / " + way_row(costs.ways.rows).name;
    EXPECT_EQ(method, row.method) << row.shape
                                  << (&row.prices == &vp2intersect ? " (VP2INTERSECT)"
                                      : &row.prices == &avx2       ? " (AVX2 merges)"
                                                                   : " (AVX2 only)");
  }
}

}  // namespace
}  // namespace freecells
