// Sums of ranks: for many bounds at once, how many members of a sorted list lie below each,
// summed; and sums of window counts: how many lie in a window of one width from each bound,
// summed. The column counts through ranks and through windows (ways/ranks.cpp) reduce a
// column to a few such sums, each over bounds that move monotonically, so one forward pass
// over both lists answers all of them. Internal to board/count.
//
// Four copies give the same sums: two AVX-512 ones (one member against a block of 16 bounds a
// step, the members taken 8 or 4 between two tests of a block's end), an AVX2 one (the same
// blocks in two vectors of 8, the members taken 4), each vector copy counting a block of windows
// whose members span less than 2^16 in one vector of 16-bit offsets, its first 24 members with
// no test between them (narrow_windows.hpp); and a portable one (one member or bound a step); the
// fastest the processor has is chosen at run time (the table in rank_sums.cpp, the instruction sets
// in rank_sums_copies.hpp).
//
// Tested: tests/rank_sums_test.cpp runs every copy the processor has against a count bound
// by bound; the column counts through tests/board_shapes_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "board/count/kernels/sums/rank_index.hpp"
#include "board/cpu_features.hpp"

namespace freecells {

// sum over h in [first, last) of #{v in sorted : v < top - h}, for ascending h and
// 0 <= top - h < 2^32. The bounds top - h ascend as h descends, so the pass reads h backwards
// and moves one cursor forward through the list: O((last - first) + the members between the
// smallest and the largest bound), where the pass's starts are read from the list's index.
int64_t sum_of_ranks(const RankIndex& sorted, const uint32_t* first, const uint32_t* last,
                     int64_t top);

// sum over h in [first, last) of #{v in sorted : top - h <= v < top - h + width}, for ascending
// h, 0 <= top - h and top - h + width <= 2^32. Where a window holds a few members this is one
// pass where the difference of two sums of ranks is two: O((last - first) + the members from
// the smallest bound to the largest bound + width).
int64_t sum_of_window_counts(const RankIndex& sorted, const uint32_t* first, const uint32_t* last,
                             int64_t top, uint32_t width);

namespace rank_sums {

// The vector copies pass the bounds [first, last) in two streams, the larger bounds from
// `middle` down and the smaller from `last` down; each starts at the rank of its smallest bound.
inline const uint32_t* stream_middle(const uint32_t* first, const uint32_t* last) {
  return last - (last - first) / 32 * 16;  // whole blocks of 16 below it
}

// Where a pass starts: the ranks in `sorted` of the smallest bound top - last[-1] (`low`) and
// of the smallest bound of the upper stream, top - middle[-1] (`high`; `low` where middle ==
// last).
struct Start {
  std::size_t low, high;
};

// A copy's passes, from their start, with every bound top - h exact in 32 bits, and the price
// of its window counts (its row's price is that of its ranks): a pass of window counts makes
// one more operation a member than a pass of ranks, which costs more or less beside the
// compares by copy.
struct Entry {
  int64_t (*sum)(std::span<const uint32_t> sorted, Start start, const uint32_t* first,
                 const uint32_t* last, uint32_t top);
  int64_t (*window_sum)(std::span<const uint32_t> sorted, Start start, const uint32_t* first,
                        const uint32_t* last, uint32_t top, uint32_t width);
  int64_t window_price;
};

std::span<const CopyRow<Entry>> copies();  // fastest first
const CopyRow<Entry>& fastest();           // chosen once

// sum_of_ranks by one copy, its starts found by searches of the list; call only where
// available(copy).
int64_t sum(const CopyRow<Entry>& copy, std::span<const uint32_t> sorted, const uint32_t* first,
            const uint32_t* last, int64_t top);

// sum_of_window_counts by one copy, its starts found by searches of the list; call only where
// available(copy).
int64_t window_sum(const CopyRow<Entry>& copy, std::span<const uint32_t> sorted,
                   const uint32_t* first, const uint32_t* last, int64_t top, uint32_t width);

// The two by one copy, with the ranks where they start read from an index.
int64_t sum(const CopyRow<Entry>& copy, const RankIndex& sorted, const uint32_t* first,
            const uint32_t* last, int64_t top);
int64_t window_sum(const CopyRow<Entry>& copy, const RankIndex& sorted, const uint32_t* first,
                   const uint32_t* last, int64_t top, uint32_t width);

}  // namespace rank_sums

}  // namespace freecells
