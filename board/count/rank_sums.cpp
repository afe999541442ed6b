#include "board/count/rank_sums.hpp"

#include <algorithm>
#include <cassert>

#include "board/count/residue_counts.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#define FREECELLS_VECTOR_RANKS 1
#endif

namespace freecells {

namespace rank_sums {

namespace {

// One bound a step, from the smallest: the cursor moves past the members below it.
int64_t portable_sum(std::span<const uint32_t> sorted, std::size_t below, const uint32_t* first,
                     const uint32_t* last, uint32_t top) {
  const uint32_t* cursor = sorted.data() + below;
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
int64_t portable_windows(std::span<const uint32_t> sorted, std::size_t below, const uint32_t* first,
                         const uint32_t* last, uint32_t top, uint32_t width) {
  const uint32_t* start = sorted.data() + below;
  const uint32_t* end = start;
  const uint32_t* members_end = sorted.data() + sorted.size();
  int64_t sum = 0;
  for (const uint32_t* h = last; h != first;) {
    const uint32_t bound = top - *--h;
    const uint64_t window_end = uint64_t{bound} + width;
    while (start != members_end && *start < bound) ++start;
    end = std::max(end, start);
    while (end != members_end && *end < window_end) ++end;
    sum += end - start;
  }
  return sum;
}

// The copies, fastest first, priced as the merges are (cost_units.hpp) for every 8 bounds and
// members passed: freecells_micro's BM_SumOfRanks measures about 0.43 ns a value with AVX-512
// and 4.6 ns for the portable pass, where the AVX2 merge (priced 3) takes 0.4 ns and the
// portable merge 5.3 ns.
const CopyRow<Copy> kCopies[] = {
    {Copy::vector, "AVX-512", FREECELLS_RANKS_AVX512, 3},
    {Copy::portable, "portable", "", 64},
};

}  // namespace

std::span<const CopyRow<Copy>> copies() { return kCopies; }

const CopyRow<Copy>& fastest() {
  static const CopyRow<Copy>& row = fastest_available(copies());
  return row;
}

bool available(Copy copy) {
#ifndef FREECELLS_VECTOR_RANKS
  if (copy != Copy::portable) return false;
#endif
  return copy_available(copies(), copy);
}

int64_t sum(Copy copy, std::span<const uint32_t> sorted, const uint32_t* first,
            const uint32_t* last, int64_t top) {
  if (first == last) return 0;
  assert(top - last[-1] >= 0 && top - first[0] <= UINT32_MAX);
  // The rank of the smallest bound, where the pass starts.
  const auto below = static_cast<std::size_t>(count_below(sorted, top - last[-1]));
  // In 32 bits, top - h is exact for every h here (it lies in [0, 2^32)).
  const auto top32 = static_cast<uint32_t>(top);
  switch (copy) {
#ifdef FREECELLS_VECTOR_RANKS
    case Copy::vector:
      return sum_by_vectors(sorted, below, first, last, top32);
#else
    case Copy::vector:
#endif
    case Copy::portable:
      return portable_sum(sorted, below, first, last, top32);
  }
  return 0;
}

int64_t window_sum(Copy copy, std::span<const uint32_t> sorted, const uint32_t* first,
                   const uint32_t* last, int64_t top, uint32_t width) {
  if (first == last || width == 0) return 0;
  assert(top - last[-1] >= 0 && top - first[0] + width <= int64_t{1} << 32);
  const auto below = static_cast<std::size_t>(count_below(sorted, top - last[-1]));
  const auto top32 = static_cast<uint32_t>(top);
  switch (copy) {
#ifdef FREECELLS_VECTOR_RANKS
    case Copy::vector:
      return windows_by_vectors(sorted, below, first, last, top32, width);
#else
    case Copy::vector:
#endif
    case Copy::portable:
      return portable_windows(sorted, below, first, last, top32, width);
  }
  return 0;
}

}  // namespace rank_sums

int64_t sum_of_ranks(std::span<const uint32_t> sorted, const uint32_t* first, const uint32_t* last,
                     int64_t top) {
  static const rank_sums::Copy copy = rank_sums::fastest().copy;
  return rank_sums::sum(copy, sorted, first, last, top);
}

int64_t sum_of_window_counts(std::span<const uint32_t> sorted, const uint32_t* first,
                             const uint32_t* last, int64_t top, uint32_t width) {
  static const rank_sums::Copy copy = rank_sums::fastest().copy;
  return rank_sums::window_sum(copy, sorted, first, last, top, width);
}

}  // namespace freecells
