// The cost model: estimates each method's work in rough machine steps and runs the cheapest.
// Its constants change only which method runs, never a count.
//
// Tested: every method is forced on the same boards by tests/board_test.cpp and
// tests/board_shapes_test.cpp; the choice itself through the product board in both.
#include <algorithm>

#include "board/count/count.hpp"
#include "board/count/sorted_merge.hpp"
#include "board/count/word_loops.hpp"

namespace freecells {

namespace {

// The row sweep keeps three bitsets of about W bits; above this width it is never chosen,
// which caps its memory at a few MB.
constexpr int64_t kSweepMaxWidth = int64_t{1} << 24;

// Units are rough machine steps of the sparse count: a set look-up costs kLookup and a binary
// search (a walk longer than one step, without tables) kSearch. A bitset word of the row
// sweep or the marked lines (three windows, an AND and a popcount) costs word_cost(): 4 with
// the portable word loop, 1 with the vector one (word_loops.hpp), which does 8 words a step.
// Measured with bench/calibrate (freecells_methods on a range of shapes), which prints each
// method's time per unit: with these constants every method costs about 0.05-0.6 ns a unit on
// the 2-core EPYC machines with the vector loop, and 0.1-0.6 ns with the portable one.
constexpr int64_t kLookup = 4;
constexpr int64_t kSearch = 72;

int64_t word_cost() {
  static const int64_t cost = word_loops::vector_available() ? 1 : 4;
  return cost;
}

// A merge's cost for every 8 values it passes (sorted_merge.hpp). freecells_micro's
// BM_SortedMerge measures about 0.1 ns a value with VP2INTERSECT, 0.15-0.2 ns with AVX-512 CD
// and 4-5 ns for the portable merge (which is thus never chosen); against the windows' words
// (about 0.2 ns a unit) that is 3/8, 5/8 and 80/8 of a unit. (At 2/8, 10^6 x 10^6 boards
// with K = 30,000 took column merges at 0.33 s over windows at 0.2 s.)
int64_t merge_cost_per_8() {
  static const int64_t cost = [] {
    switch (sorted_merge::fastest_available()) {
      case sorted_merge::Copy::pair_intersection:
        return 3;
      case sorted_merge::Copy::conflict_detection:
        return 5;
      default:
        return 80;
    }
  }();
  return cost;
}

int64_t sweep_cost(const Marks& m) {
  if (m.width > kSweepMaxWidth) return kUnusable;
  const int64_t free_rows = m.height - m.rows.size();
  return m.height * kLookup + word_cost() * (free_rows * (m.width / 64 + 1) + m.width / 8);
}

// Fills in the cheaper way for columns and rows, and returns the sparse count's cost.
int64_t plan_sparse(const Marks& m, SparseWays& ways) {
  const int64_t c = m.columns.size(), d = m.diagonals.size(), a = m.antidiagonals.size();
  // Walks of more than one step (a column longer than the modulus) need binary searches,
  // or two table reads where the walks keep tables.
  const auto walk = [&](int64_t modulus, int64_t members, int64_t walks, bool long_walks) {
    if (!long_walks) return kLookup;
    return StepTwoWalks::tabled_for(modulus, members, walks) ? 2 * kLookup : kSearch;
  };
  // Through D the walks run over A mod W-1, through A over D mod W+1.
  const int64_t through_d = d * walk(m.width - 1, a, d * (c + 1), m.height > m.width + 1);
  const int64_t through_a = a * walk(m.width + 1, d, a * c, m.height > m.width - 1);
  const int64_t column_cells = m.height * 2 * kLookup;
  // Column windows read bitsets of the free residues (W bits) repeated to W + H bits.
  const int64_t column_windows = m.width <= kWindowsMaxSide && m.height <= kWindowsMaxSide
                                     ? word_cost() * (m.height / 64 + 1)
                                     : kUnusable;
  // Column merges pass about |D| residues and A; only short columns. Each
  // line's merges also pay a fixed cost (the searches that cut the lists to common ranges,
  // calls, the ends of the lists). Set from 2147483647 x 2147483647 boards with K = 30 to 3000
  // (10^5 pieces in all), merges forced on and off: look-ups win up to K = 100, merges from
  // K = 200 on (0.5 s against 1.2 s at K = 1000), and with these costs the model is as fast
  // as the better of the two on each.
  const int64_t column_merges =
      m.height <= m.width + 1 ? (d + a) * merge_cost_per_8() / 8 + 8 * kSearch : kUnusable;
  const int64_t column =
      std::min({column_cells, through_d, through_a, column_windows, column_merges});
  ways.columns = column == column_windows  ? ColumnWay::by_windows
                 : column == column_cells  ? ColumnWay::cell_by_cell
                 : column == column_merges ? ColumnWay::by_merges
                 : through_a < through_d   ? ColumnWay::through_antidiagonals
                                           : ColumnWay::through_diagonals;

  const int64_t row_residues = (d + 2 * a) * 2 * kLookup;
  const int64_t row_cells = m.width * 3 * kLookup;
  const int64_t row_windows =
      m.width <= kWindowsMaxSide ? word_cost() * (m.width / 64 + 1) : kUnusable;
  // Row merges pass three pairs of lists: X_D and C, X_A and C, X_A and X_D.
  const int64_t row_merges = (2 * (d + a + c)) * merge_cost_per_8() / 8 + 32 * kSearch;
  const int64_t row = std::min({row_residues, row_cells, row_windows, row_merges});
  ways.rows = row == row_windows  ? RowWay::by_windows
              : row == row_cells  ? RowWay::cell_by_cell
              : row == row_merges ? RowWay::by_merges
                                  : RowWay::by_residues;

  // Windows first build bitsets over the line's length and the residues.
  int64_t setup = (d + a) * kSearch;
  if (ways.columns == ColumnWay::by_windows) setup += word_cost() * (m.width + m.height) / 16;
  if (ways.rows == RowWay::by_windows) setup += word_cost() * m.width / 16;
  // A set size is at most 2^31 + 1 and a cost per member at most about 2^35 (24 per residue
  // of up to 2^31 values), so a product may pass 2^63: saturate at INT64_MAX / 4, which leaves
  // room to add the three terms.
  const auto product = [](int64_t count, int64_t each) {
    return count != 0 && each > INT64_MAX / 4 / count ? INT64_MAX / 4 : count * each;
  };
  return setup + product(m.columns.size(), column) + product(m.rows.size(), row);
}

}  // namespace

int64_t settled_count(const Marks& marks) {
  if (!marks.any_piece) return marks.cells();
  // On one column the piece's column is the whole board; on two columns the rays of
  // step -1 and +1 reach every other cell.
  if (marks.width <= 2) return 0;
  if (marks.rows.size() == marks.height || marks.columns.size() == marks.width) return 0;
  return -1;
}

CountCosts estimate_costs(const Marks& marks) {
  CountCosts costs;
  costs.sparse_sets = plan_sparse(marks, costs.ways);
  costs.row_sweep = sweep_cost(marks);
  return costs;
}

int64_t count_free(const Marks& marks, CountScratch& scratch) {
  if (const int64_t settled = settled_count(marks); settled >= 0) return settled;
  const CountCosts costs = estimate_costs(marks);
  if (costs.row_sweep <= costs.sparse_sets) return count_by_row_sweep(marks, scratch);
  return count_by_sparse_sets(marks, costs.ways, scratch);
}

}  // namespace freecells
