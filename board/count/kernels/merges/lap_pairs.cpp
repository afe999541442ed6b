// count_lap_pairs: the portable copy, the table of copies, and the front that cuts both lists
// to where pairs can lie and counts them by the chosen copy.
#include "board/count/kernels/merges/lap_pairs.hpp"

#include <algorithm>
#include <cassert>

#include "board/count/kernels/merges/merge_copies.hpp"

namespace freecells {

void pad_lap_list(std::vector<uint32_t>& values) {
  values.insert(values.end(), kLapPad, kLapPadValue);
}

namespace lap_pairs {

namespace {

// For each x, the members of as from the first >= x while <= x + 2 (laps - 1), those an even
// distance away. The pad ends both loops.
int64_t portable_lap_pairs(ShiftedList xs, std::span<const uint32_t> members, int laps) {
  const uint32_t* as = members.data();
  const uint32_t reach = 2 * static_cast<uint32_t>(laps - 1);
  int64_t pairs = 0;
  for (std::size_t i = 0; i < xs.size; ++i) {
    const uint32_t x = xs.stored[i] + xs.offset;
    while (*as < x) ++as;
    for (const uint32_t* a = as; *a - x <= reach; ++a) pairs += ((*a - x) & 1) == 0;
  }
  return pairs;
}

// Priced for every 8 values of both lists passed, in the cost model's units (cost_units.hpp),
// times (12 + laps) / 8 (way_table.cpp), set from its time against the merged laps' merge
// inside the count (freecells_ways) and alone (BM_LapPairs against BM_SortedMerge); figures in
// docs/history.md. The AVX2 copy's time does not grow with the laps, as the price's
// (12 + laps) / 8 does: priced for 2 and 3 laps, it is dearer than it runs at 8. The portable copy
// is priced so that it is never chosen beside a vector merge.
const CopyRow<Entry> kCopies[] = {
#if FREECELLS_VECTOR_COPIES
    {lap_pairs_by_shifted_intersections, "laps-vp2intersect", FREECELLS_MERGE_VP2INTERSECT, 2},
    {lap_pairs_by_packed_compares, "laps-avx2", FREECELLS_MERGE_AVX2, 4},
#endif
    {portable_lap_pairs, "laps-portable", "", 40},
};

}  // namespace

std::span<const CopyRow<Entry>> copies() { return kCopies; }

const CopyRow<Entry>& fastest() {
  static const CopyRow<Entry>& row = fastest_available(copies());
  return row;
}

int64_t count(const CopyRow<Entry>& copy, ShiftedList xs, std::span<const uint32_t> as, int laps) {
  assert(laps >= 1 && laps <= kMostLapShifts);
  // The copies read up to a block past as' end: the pad must be there.
  assert(std::all_of(as.data() + as.size(), as.data() + as.size() + kLapPad,
                     [](uint32_t value) { return value == kLapPadValue; }));
  if (xs.size == 0 || as.empty()) return 0;
  const uint32_t reach = 2 * static_cast<uint32_t>(laps - 1);
  // xs cut to [as' first - reach, as' last], where stored values and values rise together.
  const uint32_t* first = xs.stored;
  const uint32_t* last = xs.stored + xs.size;
  if (as.front() > reach && *first + xs.offset < as.front() - reach) {
    first = std::lower_bound(first, last, as.front() - reach - xs.offset);
  }
  if (first != last && last[-1] + xs.offset > as.back()) {
    last = std::upper_bound(first, last, as.back() - xs.offset);
  }
  if (first == last) return 0;
  // as from its first member >= the first x.
  const uint32_t* from = std::lower_bound(as.data(), as.data() + as.size(), *first + xs.offset);
  const uint32_t* end = as.data() + as.size();
  return copy.entry({first, static_cast<std::size_t>(last - first), xs.offset},
                    {from, static_cast<std::size_t>(end - from)}, laps);
}

}  // namespace lap_pairs

int64_t count_lap_pairs(ShiftedList xs, std::span<const uint32_t> as, int laps) {
  return lap_pairs::count(lap_pairs::fastest(), xs, as, laps);
}

}  // namespace freecells
