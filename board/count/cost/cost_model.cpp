// The cost model: estimates each method's work in the units of cost_units.hpp and picks the
// cheapest, and for the sparse count the cheapest way for each line kind (ways/way_table.hpp). Its
// constants change only which method or way runs, never a count.
//
// Tested: every method and way is forced on the same boards by tests/board_test.cpp and
// tests/board_shapes_test.cpp; the choice itself through the product board in both.
#include <algorithm>

#include "board/count/cost/cost_units.hpp"
#include "board/count/cost/count_costs.hpp"
#include "board/count/count.hpp"
#include "board/count/kernels/merges/lap_pairs.hpp"
#include "board/count/kernels/merges/sorted_merge.hpp"
#include "board/count/kernels/sums/rank_sums.hpp"
#include "board/count/kernels/sums/word_loops.hpp"

namespace freecells {

namespace {

// The row sweep keeps three bitsets of about W bits; above this width it is never chosen,
// which caps its memory at a few MB.
constexpr int64_t kSweepMaxWidth = int64_t{1} << 24;

int64_t sweep_cost(const BoardSizes& s) {
  if (s.width > kSweepMaxWidth) return kUnusable;
  const int64_t free_rows = s.height - s.rows;
  return s.height * kLookup + word_loop_units(s.prices, free_rows * (s.width / 64 + 1)) +
         s.prices.word * s.width / 8;
}

// Picks the ways and returns the sparse count's cost: reading the residue sets, each way's
// set-up, and each marked line's cost.
int64_t plan_sparse(const BoardSizes& sizes, SparseWays& ways) {
  const WayRow<ColumnWay>& columns = cheapest(column_ways(), sizes);
  const WayRow<RowWay>& rows = cheapest(row_ways(), sizes);
  ways = {columns.way, rows.way};
  // A set size is at most 2^31 + 1 and a cost per line at most about 2^35 (24 per residue of
  // up to 2^31 values), so a product may pass 2^63: saturate at INT64_MAX / 4, which leaves
  // room to add the terms.
  const auto product = [](int64_t count, int64_t each) {
    return count != 0 && each > INT64_MAX / 4 / count ? INT64_MAX / 4 : count * each;
  };
  return (sizes.diagonals + sizes.antidiagonals) * kSearch + columns.setup(sizes) +
         rows.setup(sizes) + product(sizes.columns, columns.per_line(sizes)) +
         product(sizes.rows, rows.per_line(sizes));
}

}  // namespace

namespace {

// Each module's table of copies holds its copies' prices; the rank sums' rows hold two, for
// the ranks and for the window counts.
constexpr Prices prices_of(int64_t word, int64_t merge_per_8, int64_t merge_long_thirds,
                           int64_t rank_per_8, int64_t window_per_8, int64_t lap_pairs_per_8) {
  return {word, merge_per_8, rank_per_8, window_per_8, lap_pairs_per_8, merge_long_thirds};
}

}  // namespace

const Prices& Prices::of_this_processor() {
  static const Prices prices =
      prices_of(word_loops::fastest().price, sorted_merge::fastest().price,
                sorted_merge::fastest().entry.long_list_thirds, rank_sums::fastest().price,
                rank_sums::fastest().entry.window_price, lap_pairs::fastest().price);
  return prices;
}

// The x86-64 tables' fastest rows, written out so that a build without the vector rows (another
// architecture) plans alike (tests/parts_test.cpp checks them against the tables).
const Prices& Prices::reference() {
  static constexpr Prices prices = prices_of(1, 2, 3, 4, 6, 2);
  return prices;
}

CountCosts estimate_costs(const Marks& marks, const Prices& prices) {
  // The set sizes once: each is a popcount over its words where the set is a bitset.
  return estimate_costs(BoardSizes::of(marks, prices));
}

CountCosts estimate_costs(const BoardSizes& sizes) {
  CountCosts costs;
  costs.sparse_sets = plan_sparse(sizes, costs.ways);
  costs.row_sweep = sweep_cost(sizes);
  return costs;
}

}  // namespace freecells
