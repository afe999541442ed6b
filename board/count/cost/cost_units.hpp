// The cost model's units (cost_model.cpp, and each way's cost in ways/way_table.cpp). Its constants
// change only which method or way runs, never a count.
//
// Units are rough machine steps of the sparse count: a set look-up costs kLookup and a binary
// search (a walk longer than one step, without tables) kSearch. Two bitset words of the row
// sweep or the ways by windows (three windows, an AND and a popcount) cost Prices::word: 4
// with the portable word loop, 1 with the vector one (kernels/sums/word_loops.hpp), which does 8
// words a step (word_loop_units below). A merge costs Prices::merge_per_8 for every 8 values it
// passes, by the copy in use (kernels/merges/sorted_merge.hpp), a pass of ranks Prices::rank_per_8
// for every 8 bounds and members (kernels/sums/rank_sums.hpp), and a pass of window counts
// Prices::window_per_8, and the lap pairs Prices::lap_pairs_per_8. Each copy's price is in its
// module's table of copies. bench/calibrate (freecells_methods on a range of shapes) prints each
// method's time per unit, from which these were set.
#pragma once

#include <cstdint>

namespace freecells {

constexpr int64_t kUnusable = INT64_MAX;
constexpr int64_t kLookup = 4;
constexpr int64_t kSearch = 72;

// The bitset windows need a side of at most this many cells (their bitsets are a few MB).
constexpr int64_t kWindowsMaxSide = int64_t{1} << 24;

// The prices of the loops with copies, in the units above (cost_model.cpp).
struct Prices {
  int64_t word;             // a bitset word
  int64_t merge_per_8;      // 8 values merged
  int64_t rank_per_8;       // 8 bounds and members passed by the sums of ranks
  int64_t window_per_8;     // the same by the sums of window counts
  int64_t lap_pairs_per_8;  // 8 values passed by the lap pairs, (12 + laps) / 8 of it
  // A merge of a long list against a short one, the long one first: thirds of merge_per_8 a
  // value of the long list (and 6 less those of the short). 3 where the copy's blocks of both
  // lists are alike; 2 where its blocks of the second list are half the first's (merge-avx2),
  // so that passing the long list first takes fewer steps.
  int64_t merge_long_thirds = 3;

  // The prices of the copies this processor runs: what the cost model picks by.
  static const Prices& of_this_processor();
  // The prices of each table's fastest copy, whatever the processor has: for plans that must
  // be the same on every processor (a case counted in parts on several hosts).
  static const Prices& reference();
};

// The bitset words a line's loop passes, in units: Prices::word for every 2 words, since inside
// the count a word of the word loops (the row sweep, the ways by windows) takes about half the
// time of a unit of the merges (freecells_methods and freecells_ways; bench/calibrate).
inline int64_t word_loop_units(const Prices& prices, int64_t words) {
  return (prices.word * words + 1) / 2;
}

}  // namespace freecells
