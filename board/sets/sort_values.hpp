// Ascending order for the sets' arrays of 32-bit values (mark_set.cpp, and the walks' keys of
// count/ways/residue_counts.cpp), which a case with many pieces sorts once each as it sets up
// its count. Internal to board.
//
// Short ranges go to std::sort; longer ones to a least-significant-digit radix sort, three
// passes of 11 bits through a buffer of the same length, a pass skipped where every value has
// the same digit. O(n), where std::sort is O(n log n): the sorts are a large part of a big
// case's set-up, which every part of a case repeats (docs/history.md has the figures).
//
// Tested: tests/mark_set_test.cpp (sets past the radix sort's threshold, sorted arrays of the
// largest universes) and every board test through the sets.
#pragma once

#include <cstdint>

namespace freecells {

// Sorts [first, last) ascending. Allocates a buffer the range's length for long ranges: a
// failed allocation throws before any value moves.
void sort_values(uint32_t* first, uint32_t* last);

}  // namespace freecells
