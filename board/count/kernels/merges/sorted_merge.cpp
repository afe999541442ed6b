// count_shared: the portable merge, the table of copies, and the front that cuts both lists to
// their common range and merges them by the chosen copy.
#include "board/count/kernels/merges/sorted_merge.hpp"

#include <algorithm>
#include <cassert>

#include "board/count/kernels/merges/merge_copies.hpp"

namespace freecells {

namespace sorted_merge {

namespace {

// The portable merge, one value a step, branch-free but for what the sink keeps: each step
// moves past the smaller value, or past both when they agree.
template <class AnySink>
void portable_merge(const Merge& merge, AnySink& sink) {
  const uint32_t *a = merge.a, *a_end = merge.a + merge.n;
  const uint32_t *b = merge.b, *b_end = merge.b + merge.m;
  while (a != a_end && b != b_end) {
    const uint32_t x = *a + merge.delta, y = *b;
    sink.one(*a, x == y);
    a += x <= y;
    b += y <= x;
  }
}

// The copies, fastest first, priced for every 8 values they pass in the cost model's units
// (cost_units.hpp), so that a unit of the merges takes about as long as a unit of the ways they
// compete with on the processors that choose the copy (freecells_ways times both; figures in
// bench/results.md and docs/history.md). The AVX-512F copy comes after AVX2, which every
// processor with AVX-512F has, so it is chosen only in builds that leave AVX2 out
// (-DFREECELLS_LEAVE_OUT): its compares into mask registers all wait for one port, where
// AVX2's run on two, and the whole program is slower with it. The portable merge is priced so
// that it is never chosen where a vector copy runs.
const CopyRow<Entry> kCopies[] = {
#if FREECELLS_VECTOR_COPIES
    {{merge_by_pair_intersection, merge_by_pair_intersection, 3},
     "merge-vp2intersect",
     FREECELLS_MERGE_VP2INTERSECT,
     2},
    {{merge_by_pair_broadcasts, merge_by_pair_broadcasts, 2},
     "merge-avx2",
     FREECELLS_MERGE_AVX2,
     4},
    {{merge_by_turned_quarters, merge_by_turned_quarters, 3},
     "merge-avx512f",
     FREECELLS_MERGE_AVX512,
     7},
#endif
    {{portable_merge<Sink>, portable_merge<KeepingSink>, 3}, "merge-portable", "", 80},
};

// What sorted_merge.hpp promises of a list, checked at its ends (the checked build asserts it at
// entry): its stored values ascend, and its offset wraps every value or none, so that its
// values ascend too.
[[maybe_unused]] bool well_formed(const ShiftedList& list) {
  if (list.size == 0) return true;
  const uint32_t first = list.stored[0], last = list.stored[list.size - 1];
  return (list.size == 1 || first < last) &&
         static_cast<uint32_t>(first + list.offset) <= static_cast<uint32_t>(last + list.offset);
}

// Cuts a list to its values in [lo, hi], for lo and hi between its first and last values
// (where stored values and values rise together, so lo - offset is where lo would be stored).
void cut(ShiftedList& list, uint32_t lo, uint32_t hi) {
  const uint32_t* first = list.stored;
  const uint32_t* last = list.stored + list.size;
  if (*first + list.offset < lo) first = std::lower_bound(first, last, lo - list.offset);
  if (last[-1] + list.offset > hi) last = std::upper_bound(first, last, hi - list.offset);
  list = {first, static_cast<std::size_t>(last - first), list.offset};
}

// Cuts both lists to the range of values they share; false, leaving them as they were, when
// they share no range.
bool cut_to_common_range(ShiftedList& a, ShiftedList& b) {
  if (a.size == 0 || b.size == 0) return false;
  const uint32_t lo = std::max(a.stored[0] + a.offset, b.stored[0] + b.offset);
  const uint32_t hi = std::min(a.stored[a.size - 1] + a.offset, b.stored[b.size - 1] + b.offset);
  if (lo > hi) return false;
  cut(a, lo, hi);
  cut(b, lo, hi);
  return true;
}

}  // namespace

std::span<const CopyRow<Entry>> copies() { return kCopies; }

const CopyRow<Entry>& fastest() {
  static const CopyRow<Entry>& row = fastest_available(copies());
  return row;
}

SharedValues count(const CopyRow<Entry>& copy, ShiftedList a, ShiftedList b) {
  assert(well_formed(a) && well_formed(b));
  if (!cut_to_common_range(a, b)) return {};
  Sink sink;
  copy.entry.count(Merge{a.stored, a.size, b.stored, b.size, a.offset - b.offset}, sink);
  return sink.shared;
}

SharedValues count(const CopyRow<Entry>& copy, ShiftedList a, ShiftedList b, KeepValue keep) {
  assert(well_formed(a) && well_formed(b));
  if (!cut_to_common_range(a, b)) return {};
  KeepingSink sink(keep, a.offset);
  copy.entry.count_keeping(Merge{a.stored, a.size, b.stored, b.size, a.offset - b.offset}, sink);
  sink.ask();
  return sink.shared;
}

}  // namespace sorted_merge

SharedValues count_shared(ShiftedList a, ShiftedList b) {
  return sorted_merge::count(sorted_merge::fastest(), a, b);
}

SharedValues count_shared(ShiftedList a, ShiftedList b, KeepValue keep) {
  return sorted_merge::count(sorted_merge::fastest(), a, b, keep);
}

}  // namespace freecells
