// The table of the sparse count's ways. Each row: name, usable on a board, set-up cost, cost
// per marked line, and the count (line_sums.hpp; the file that says how the way counts
// is named above its row). Costs are in the cost model's units (cost/cost_units.hpp).
#include "board/count/ways/way_table.hpp"

#include <algorithm>
#include <cassert>

#include "board/count/cost/cost_units.hpp"
#include "board/count/kernels/merges/lap_pairs.hpp"
#include "board/count/ways/line_sums.hpp"
#include "board/count/ways/residue_counts.hpp"

namespace freecells {

namespace {

bool always(const BoardSizes&) { return true; }
int64_t none(const BoardSizes&) { return 0; }

// A walk over a residue set: one look-up when it is one step long; when longer (the line
// is longer than the modulus), two table reads where the walks keep tables, else a search.
int64_t walk(int64_t modulus, int64_t members, int64_t walks, bool long_walks) {
  if (!long_walks) return kLookup;
  return StepTwoWalks::tabled_for(modulus, members, walks) ? 2 * kLookup : kSearch;
}

bool windows_fit_columns(const BoardSizes& s) {
  return s.width <= kWindowsMaxSide && s.height <= kWindowsMaxSide;
}
bool windows_fit_rows(const BoardSizes& s) { return s.width <= kWindowsMaxSide; }

// Line merges carry a fixed cost each (the searches that cut the lists to common ranges, calls,
// the lists' ends), so that on the largest boards look-ups stay chosen up to about K = 100,
// where they are faster (docs/history.md says how these were set).
constexpr int64_t kColumnMergeFixed = 8 * kSearch;
constexpr int64_t kRowMergeFixed = 32 * kSearch;

int64_t ceil_div(int64_t n, int64_t d) { return (n + d - 1) / d; }

// The values a column's merges pass, lap by lap: |D| + |A| a full lap of W + 1 rows, and the
// last lap's share of them. (|D| + |A| <= 2W + 2, so the full laps stay under 2H + 2 values;
// the share is taken in doubles, as |D| + |A| times the rows left may pass 2^63.)
int64_t lap_share(int64_t values, int64_t rows, int64_t lap) {
  return static_cast<int64_t>(static_cast<double>(values) * static_cast<double>(rows) /
                              static_cast<double>(lap));
}
int64_t column_merge_values(const BoardSizes& s) {
  const int64_t lap = s.width + 1, values = s.diagonals + s.antidiagonals;
  return values * (s.height / lap) + lap_share(values, s.height % lap, lap);
}

// The merged laps, for 2 to kMostMergedLaps laps. A column's merges pass the union of the laps'
// copies of A (at most laps x |A| values, first: Prices::merge_long_thirds) and lap 0's cells on
// D, and the share of a lap
// for the last lap's rows, added alone or taken away where it is merged whole. A value that
// more than one copy holds costs look-ups a column: about (laps - 1) |A|^2 / (W - 1) of them
// where A is spread at random (the way itself goes lap by lap where the sets hold more).
constexpr int64_t kMostMergedLaps = 16;
// A byte of the lap counts read, in quarter units: 1 unit where the table fits the
// second-level cache, then 3/2 and 2 as it outgrows it (freecells_ways: about 0.35 ns a read at
// 10^6 wide, 0.4-0.5 at 1.5-2*10^6, 0.6-0.8 at 3*10^6, on the Zen 5 EPYC).
int64_t lap_count_read(int64_t width) {
  return width <= int64_t{1} << 20 ? 4 : width <= int64_t{1} << 21 ? 6 : 8;
}
template <int64_t kMostLaps>
bool laps_at_once_fit(const BoardSizes& s) {
  if (s.width < 3) return false;
  const int64_t laps = merged_laps(s.width, s.height);
  return laps >= 2 && laps <= kMostLaps;
}
// The rows of the last lap that both ways with laps at once take alone: the rows of a last
// lap added alone, or those past the column's end where it is merged whole.
int64_t rows_alone(const BoardSizes& s) {
  const int64_t lap = s.width + 1, rest = s.height % lap;
  return merged_laps(s.width, s.height) == s.height / lap ? rest : lap - rest;
}
int64_t merged_laps_cost(const BoardSizes& s) {
  const int64_t lap = s.width + 1, laps = merged_laps(s.width, s.height), alone = rows_alone(s);
  // The union (laps |A|) is merged first, the column's cells (|D|) second.
  const int64_t union_thirds = laps * s.antidiagonals * s.prices.merge_long_thirds +
                               s.diagonals * (6 - s.prices.merge_long_thirds);
  const int64_t values = union_thirds / 3 + lap_share(s.diagonals + s.antidiagonals, alone, lap);
  const auto repeats = static_cast<int64_t>(
      static_cast<double>(laps - 1) * static_cast<double>(s.antidiagonals) *
      std::min(1.0, static_cast<double>(s.antidiagonals) / static_cast<double>(s.width - 1)));
  return values * s.prices.merge_per_8 / 8 + repeats * 2 * kLookup +
         kColumnMergeFixed * (alone == 0 ? 1 : 2);
}

// The shifted laps, for 2 to kMostLapShifts laps: lap 0's cells on D and A (with its members
// below 2 (laps - 1) again past the wrap) in one pass under every lap's shift, and the last
// lap as the merged laps take it.
int64_t shifted_laps_cost(const BoardSizes& s) {
  const int64_t lap = s.width + 1, laps = merged_laps(s.width, s.height), alone = rows_alone(s);
  const int64_t passed = s.diagonals + s.antidiagonals;
  return passed * s.prices.lap_pairs_per_8 * (12 + laps) / 64 +
         lap_share(passed, alone, lap) * s.prices.merge_per_8 / 8 +
         kColumnMergeFixed * (alone == 0 ? 1 : 2);
}

// The lap counts, for 2 to kMostMergedLaps laps on boards up to kLapCountsMaxWidth wide and
// kLapCountsBytesPerMember bytes a member of D and A (line_sums.hpp): a
// byte read for each of lap 0's cells on D, dearer where the table (W - 1 bytes) outgrows the
// processor's second-level cache, and the last lap as the merged laps take it. The table is
// made once a case: W - 1 bytes written and L |A| increments.
bool lap_counts_fit(const BoardSizes& s) {
  return s.width <= kLapCountsMaxWidth &&
         s.width - 1 <= kLapCountsBytesPerMember * (s.diagonals + s.antidiagonals) &&
         laps_at_once_fit<kMostMergedLaps>(s);
}
int64_t lap_counts_cost(const BoardSizes& s) {
  const int64_t lap = s.width + 1, alone = rows_alone(s);
  return s.diagonals * lap_count_read(s.width) / 4 +
         lap_share(s.diagonals + s.antidiagonals, alone, lap) * s.prices.merge_per_8 / 8 +
         kColumnMergeFixed * (alone == 0 ? 1 : 2);
}

// Each column has up to 24 runs of ranks, each costing about 2 searches: measured alone at
// K = 10^4, the fixed cost was a third to an eighth of the 6 searches a run first assumed
// (docs/history.md). Through windows makes one pass a run where through ranks makes two.
constexpr int64_t kRanksFixed = 24 * 2 * kSearch;
constexpr int64_t kWindowsFixed = 24 * 4 / 3 * kSearch;

// Through windows: the members of A a walk's window holds on average, |A| * m / (W - 1) for
// the wider of the two window widths m (a walk's length mod the period of A's walks: full or
// full + 1 steps, full = H / (W + 1)), and the most for which the way is offered (wider
// windows always cost more than the ranks).
int64_t window_members(const BoardSizes& s) {
  if (s.width < 3) return 0;
  return s.antidiagonals * widest_window(s.width, s.height) / (s.width - 1);
}
constexpr int64_t kMostWindowMembers = 1024;

// In tie order: windows, cells, merges, merged laps, shifted laps, lap counts, through D, through
// ranks, through windows, then through A only where strictly cheaper.
const WayRow<ColumnWay> kColumnWays[] = {
    // ways/by_windows.cpp: each column ANDs bitset windows of the free residues repeated to
    // W + H bits.
    {ColumnWay::by_windows, "by windows", windows_fit_columns,
     [](const BoardSizes& s) { return s.prices.word * (s.width + s.height) / 16; },
     [](const BoardSizes& s) { return word_loop_units(s.prices, s.height / 64 + 1); },
     columns_by_windows},
    // ways/lookups.cpp: each of the column's H cells looked up in D and A.
    {ColumnWay::cell_by_cell, "by cells", always, none,
     [](const BoardSizes& s) { return s.height * 2 * kLookup; }, columns_cell_by_cell},
    // ways/merges.cpp: the column's cells on D as ascending antidiagonal residues, merged
    // with A, a lap of W + 1 rows at a time.
    {ColumnWay::by_merges, "by merges", always, none,
     [](const BoardSizes& s) {
       return column_merge_values(s) * s.prices.merge_per_8 / 8 +
              kColumnMergeFixed * ceil_div(s.height, s.width + 1);
     },
     columns_by_merges},
    // ways/merged_laps.cpp: the merges with a column's laps merged at once, against the
    // union of the laps' copies of A, built once a case.
    {ColumnWay::by_merged_laps, "by merged laps", laps_at_once_fit<kMostMergedLaps>,
     [](const BoardSizes& s) {
       const int64_t laps = merged_laps(s.width, s.height);
       return laps * laps * s.antidiagonals;
     },
     merged_laps_cost, columns_by_merged_laps},
    // ways/merged_laps.cpp: the same laps as pairs of lap 0's cells and A under every lap's
    // shift at once.
    {ColumnWay::by_shifted_laps, "by shifted laps", laps_at_once_fit<kMostLapShifts>,
     [](const BoardSizes& s) { return 2 * s.antidiagonals; }, shifted_laps_cost,
     columns_by_shifted_laps},
    // ways/merged_laps.cpp: the same laps by a table, for each residue, of the laps that take
    // it onto A: a byte read for each of lap 0's cells.
    {ColumnWay::by_lap_counts, "by lap counts", lap_counts_fit,
     [](const BoardSizes& s) {
       return s.width / 16 + merged_laps(s.width, s.height) * s.antidiagonals;
     },
     lap_counts_cost, columns_by_lap_counts},
    // ways/walks.cpp: for each r in D, a walk over A (mod W - 1).
    {ColumnWay::through_diagonals, "through D", always, none,
     [](const BoardSizes& s) {
       return s.diagonals * walk(s.width - 1, s.antidiagonals, s.diagonals * (s.columns + 1),
                                 s.height > s.width + 1);
     },
     columns_through_diagonals},
    // ways/ranks.cpp: for r in D, a walk over A (mod W - 1), counted together in runs: a pass
    // over D and about a lap of A's keys for the walks' starts and one for their ends.
    {ColumnWay::through_ranks, "through ranks", always, none,
     [](const BoardSizes& s) {
       return 2 * (s.diagonals + s.antidiagonals) * s.prices.rank_per_8 / 8 + kRanksFixed;
     },
     columns_through_ranks},
    // ways/ranks.cpp: through ranks with each walk's unfinished lap counted as the members in
    // one window of A's keys: one pass over D and about a lap of A's keys, plus the members of
    // one window for each block of 16 walks, each member read with a block's walks at once.
    {ColumnWay::through_windows, "through windows",
     [](const BoardSizes& s) { return window_members(s) <= kMostWindowMembers; }, none,
     [](const BoardSizes& s) {
       return (s.diagonals + s.antidiagonals + s.diagonals * window_members(s) / 16) *
                  s.prices.window_per_8 / 8 +
              kWindowsFixed;
     },
     columns_through_windows},
    // ways/walks.cpp: for each r in A, a walk over D (mod W + 1).
    {ColumnWay::through_antidiagonals, "through A", always, none,
     [](const BoardSizes& s) {
       return s.antidiagonals *
              walk(s.width + 1, s.diagonals, s.antidiagonals * s.columns, s.height > s.width - 1);
     },
     columns_through_antidiagonals},
};

// In tie order: windows, cells, merges, residues.
const WayRow<RowWay> kRowWays[] = {
    // ways/by_windows.cpp: each row ANDs bitset windows of the free columns and residues
    // (row_windows.hpp).
    {RowWay::by_windows, "by windows", windows_fit_rows,
     [](const BoardSizes& s) { return s.prices.word * s.width / 16; },
     [](const BoardSizes& s) { return word_loop_units(s.prices, s.width / 64 + 1); },
     rows_by_windows},
    // ways/lookups.cpp: each of the row's W cells looked up in C, D and A.
    {RowWay::cell_by_cell, "by cells", always, none,
     [](const BoardSizes& s) { return s.width * 3 * kLookup; }, rows_cell_by_cell},
    // ways/merges.cpp: the row's cells on D and on A as ascending lists, merged with C and
    // each other: three pairs of lists.
    {RowWay::by_merges, "by merges", always, none,
     [](const BoardSizes& s) {
       return 2 * (s.diagonals + s.antidiagonals + s.columns) * s.prices.merge_per_8 / 8 +
              kRowMergeFixed;
     },
     rows_by_merges},
    // ways/lookups.cpp: the row's cells on D and on A (one or two each), looked up in C and
    // each other.
    {RowWay::by_residues, "by residues", always, none,
     [](const BoardSizes& s) { return (s.diagonals + 2 * s.antidiagonals) * 2 * kLookup; },
     rows_by_residues},
};

template <class Way>
const WayRow<Way>& find(std::span<const WayRow<Way>> table, Way way) {
  for (const WayRow<Way>& row : table) {
    if (row.way == way) return row;
  }
  assert(false && "every way has a row (tests/ways_test.cpp)");
  return table.front();
}

}  // namespace

BoardSizes BoardSizes::of(const Marks& marks, const Prices& prices) {
  return {marks.width,
          marks.height,
          marks.columns.size(),
          marks.rows.size(),
          marks.diagonals.size(),
          marks.antidiagonals.size(),
          prices};
}

std::span<const WayRow<ColumnWay>> column_ways() { return kColumnWays; }
std::span<const WayRow<RowWay>> row_ways() { return kRowWays; }

const WayRow<ColumnWay>& way_row(ColumnWay way) { return find(column_ways(), way); }
const WayRow<RowWay>& way_row(RowWay way) { return find(row_ways(), way); }

}  // namespace freecells
