// The sums of ranks and of window counts: the portable passes, the table of copies, and the
// front that finds where a pass starts and runs the chosen copy.
#include "board/count/kernels/sums/rank_sums.hpp"

#include <algorithm>
#include <cassert>

#include "board/count/kernels/sums/rank_index.hpp"
#include "board/count/kernels/sums/rank_sums_copies.hpp"

namespace freecells {

namespace rank_sums {

namespace {

// One bound a step, from the smallest: the cursor moves past the members below it.
int64_t portable_sum(std::span<const uint32_t> sorted, Start start, const uint32_t* first,
                     const uint32_t* last, uint32_t top) {
  const uint32_t* cursor = sorted.data() + start.low;
  const uint32_t* end = sorted.data() + sorted.size();
  int64_t sum = 0;
  for (const uint32_t* h = last; h != first;) {
    const uint32_t bound = top - *--h;
    while (cursor != end && *cursor < bound) ++cursor;
    sum += cursor - sorted.data();
  }
  return sum;
}

// One bound a step, from the smallest: one cursor moves past the members below the bound,
// another past those below the window's end.
int64_t portable_windows(std::span<const uint32_t> sorted, Start start, const uint32_t* first,
                         const uint32_t* last, uint32_t top, uint32_t width) {
  // Every window ends by 2^32: window_end below is exact in 64 bits and no wrap is needed.
  assert(first == last || uint64_t{static_cast<uint32_t>(top - *first)} + width <= uint64_t{1}
                                                                                       << 32);
  const uint32_t* window = sorted.data() + start.low;
  const uint32_t* end = window;
  const uint32_t* members_end = sorted.data() + sorted.size();
  int64_t sum = 0;
  for (const uint32_t* h = last; h != first;) {
    const uint32_t bound = top - *--h;
    const uint64_t window_end = uint64_t{bound} + width;
    while (window != members_end && *window < bound) ++window;
    end = std::max(end, window);
    while (end != members_end && *end < window_end) ++end;
    sum += end - window;
  }
  return sum;
}

// The copies, fastest first, priced as the merges are (cost_units.hpp) for every 8 bounds and
// members passed, the ranks in the row's price and the window counts in the entry's, from
// freecells_micro's BM_SumOfRanks and BM_SumOfWindowCounts and the ways' times inside the column
// counts (freecells_ways; figures in bench/results.md and docs/history.md).
//
// The two AVX-512 copies differ only in how many members a block compares between two tests
// of its end: chunks of 8 are the faster on processors with VP2INTERSECT, chunks of 4 on those
// without, so VP2INTERSECT tells the two kinds apart. The AVX2 copy is priced against the AVX2
// merge and word loop, which a processor without AVX-512 runs beside it.
const CopyRow<Entry> kCopies[] = {
#if FREECELLS_VECTOR_COPIES
    {{sum_by_vectors_in_eights, windows_by_vectors_in_eights, 6},
     "ranks-avx512-eights",
     FREECELLS_RANKS_AVX512_EIGHTS,
     4},
    {{sum_by_vectors, windows_by_vectors, 6}, "ranks-avx512", FREECELLS_RANKS_AVX512, 4},
    {{sum_avx2, windows_avx2, 9}, "ranks-avx2", FREECELLS_RANKS_AVX2, 8},
#endif
    {{portable_sum, portable_windows, 96}, "ranks-portable", "", 64},
};

}  // namespace

std::span<const CopyRow<Entry>> copies() { return kCopies; }

const CopyRow<Entry>& fastest() {
  static const CopyRow<Entry>& row = fastest_available(copies());
  return row;
}

namespace {

// Where a pass over [first, last) starts, each rank by `below`.
template <class Below>
Start start_of(const Below& below, const uint32_t* first, const uint32_t* last, int64_t top) {
  const std::size_t low = static_cast<std::size_t>(below(top - last[-1]));
  const uint32_t* middle = stream_middle(first, last);
  return {low, middle == last ? low : static_cast<std::size_t>(below(top - middle[-1]))};
}

template <class Below>
int64_t sum_from(const CopyRow<Entry>& copy, std::span<const uint32_t> sorted, const Below& below,
                 const uint32_t* first, const uint32_t* last, int64_t top) {
  if (first == last) return 0;
  assert(top - last[-1] >= 0 && top - first[0] <= UINT32_MAX);
  // In 32 bits, top - h is exact for every h here (it lies in [0, 2^32)).
  return copy.entry.sum(sorted, start_of(below, first, last, top), first, last,
                        static_cast<uint32_t>(top));
}

template <class Below>
int64_t window_sum_from(const CopyRow<Entry>& copy, std::span<const uint32_t> sorted,
                        const Below& below, const uint32_t* first, const uint32_t* last,
                        int64_t top, uint32_t width) {
  if (first == last || width == 0) return 0;
  assert(top - last[-1] >= 0 && top - first[0] + width <= int64_t{1} << 32);
  return copy.entry.window_sum(sorted, start_of(below, first, last, top), first, last,
                               static_cast<uint32_t>(top), width);
}

}  // namespace

int64_t sum(const CopyRow<Entry>& copy, std::span<const uint32_t> sorted, const uint32_t* first,
            const uint32_t* last, int64_t top) {
  const auto below = [&](int64_t bound) { return count_below(sorted, bound); };
  return sum_from(copy, sorted, below, first, last, top);
}

int64_t window_sum(const CopyRow<Entry>& copy, std::span<const uint32_t> sorted,
                   const uint32_t* first, const uint32_t* last, int64_t top, uint32_t width) {
  const auto below = [&](int64_t bound) { return count_below(sorted, bound); };
  return window_sum_from(copy, sorted, below, first, last, top, width);
}

int64_t sum(const CopyRow<Entry>& copy, const RankIndex& sorted, const uint32_t* first,
            const uint32_t* last, int64_t top) {
  const auto below = [&](int64_t bound) { return sorted.count_below(bound); };
  return sum_from(copy, sorted.sorted(), below, first, last, top);
}

int64_t window_sum(const CopyRow<Entry>& copy, const RankIndex& sorted, const uint32_t* first,
                   const uint32_t* last, int64_t top, uint32_t width) {
  const auto below = [&](int64_t bound) { return sorted.count_below(bound); };
  return window_sum_from(copy, sorted.sorted(), below, first, last, top, width);
}

}  // namespace rank_sums

int64_t sum_of_ranks(const RankIndex& sorted, const uint32_t* first, const uint32_t* last,
                     int64_t top) {
  return rank_sums::sum(rank_sums::fastest(), sorted, first, last, top);
}

int64_t sum_of_window_counts(const RankIndex& sorted, const uint32_t* first, const uint32_t* last,
                             int64_t top, uint32_t width) {
  return rank_sums::window_sum(rank_sums::fastest(), sorted, first, last, top, width);
}

}  // namespace freecells
