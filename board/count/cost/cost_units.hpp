// The cost model's units (cost_model.cpp, and each way's cost in way_table.cpp). Its constants
// change only which method or way runs, never a count.
//
// Units are rough machine steps of the sparse count: a set look-up costs kLookup and a binary
// search (a walk longer than one step, without tables) kSearch. A bitset word of the row
// sweep or the ways by windows (three windows, an AND and a popcount) costs word_cost(): 4
// with the portable word loop, 1 with the vector one (kernels/word_loops.hpp), which does 8
// words a step. A merge costs merge_cost_per_8() for every 8 values it passes, by the copy in
// use (kernels/sorted_merge.hpp), a pass of ranks rank_cost_per_8() for every 8 bounds and
// members (kernels/rank_sums.hpp), and a pass of window counts window_cost_per_8(). Each copy's
// price is in its module's table of copies. bench/calibrate (freecells_methods on a range of
// shapes) prints each method's time per unit, from which these were set.
#pragma once

#include <cstdint>

namespace freecells {

constexpr int64_t kUnusable = INT64_MAX;
constexpr int64_t kLookup = 4;
constexpr int64_t kSearch = 72;

// The bitset windows need a side of at most this many cells (their bitsets are a few MB).
constexpr int64_t kWindowsMaxSide = int64_t{1} << 24;

int64_t word_cost();
int64_t merge_cost_per_8();
int64_t rank_cost_per_8();
int64_t window_cost_per_8();

}  // namespace freecells
