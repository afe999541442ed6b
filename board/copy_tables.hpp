// The one list of the tables of copies (board/cpu_features.hpp): every loop with copies, so that
// what looks through all of them (the bench tools' --copy, bench/copy_choice.hpp; the tests of
// every table, tests/cpu_features_test.cpp; the copies each kind chooses,
// tests/chosen_copies.cpp) reads the same tables. A new copy is one row of its module's table;
// a new table is one line here. Not for the count itself: each module runs its own table.
//
// Tested: tests/cpu_features_test.cpp reads every table through it.
#pragma once

#include "board/bit_count.hpp"
#include "board/count/kernels/merges/lap_pairs.hpp"
#include "board/count/kernels/merges/sorted_merge.hpp"
#include "board/count/kernels/sums/rank_sums.hpp"
#include "board/count/kernels/sums/word_loops.hpp"

namespace freecells {

// Calls visit(table) for every table of copies, each a std::span<const CopyRow<Entry>> of its
// own Entry, in this order.
template <class Visit>
void for_each_copy_table(Visit&& visit) {
  visit(bit_count::copies());
  visit(word_loops::copies());
  visit(sorted_merge::copies());
  visit(lap_pairs::copies());
  visit(rank_sums::copies());
}

}  // namespace freecells
