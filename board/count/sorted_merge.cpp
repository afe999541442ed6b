#include "board/count/sorted_merge.hpp"

#include <algorithm>

#include "board/count/merge_parts.hpp"
#include "board/cpu_features.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#define FREECELLS_VECTOR_MERGES 1
#endif

namespace freecells {

namespace sorted_merge {

namespace {

// One value a step, branch-free but for what the sink keeps: each step moves past the
// smaller value, or past both when they agree.
template <class AnySink>
[[gnu::always_inline]] inline void merge_values(const uint32_t* a, const uint32_t* a_end,
                                                const uint32_t* b, const uint32_t* b_end,
                                                uint32_t delta, AnySink& sink) {
  while (a != a_end && b != b_end) {
    const uint32_t x = *a + delta, y = *b;
    sink.one(*a, x == y);
    a += x <= y;
    b += y <= x;
  }
}

template <class AnySink>
void portable_merge(const Merge& merge, AnySink& sink) {
  merge_values(merge.a, merge.a + merge.n, merge.b, merge.b + merge.m, merge.delta, sink);
}

}  // namespace

bool available(Copy copy) {
  switch (copy) {
    case Copy::portable:
      return true;
#ifdef FREECELLS_VECTOR_MERGES
    case Copy::conflict_detection:
      return processor_has(FREECELLS_MERGE_CONFLICT);
    case Copy::pair_intersection:
      return processor_has(FREECELLS_MERGE_VP2INTERSECT);
#else
    case Copy::conflict_detection:
    case Copy::pair_intersection:
      return false;
#endif
  }
  return false;
}

Copy fastest_available() {
  for (const Copy copy : {Copy::pair_intersection, Copy::conflict_detection}) {
    if (available(copy)) return copy;
  }
  return Copy::portable;
}

namespace {

// Cuts a list to its values in [lo, hi], for lo and hi between its first and last values
// (where stored values and values rise together, so lo - offset is where lo would be stored).
void cut(ShiftedList& list, uint32_t lo, uint32_t hi) {
  const uint32_t* first = list.stored;
  const uint32_t* last = list.stored + list.size;
  if (*first + list.offset < lo) first = std::lower_bound(first, last, lo - list.offset);
  if (last[-1] + list.offset > hi) last = std::upper_bound(first, last, hi - list.offset);
  list = {first, static_cast<std::size_t>(last - first), list.offset};
}

template <class AnySink>
void merge_with(Copy copy, const Merge& merge, AnySink& sink) {
#ifdef FREECELLS_VECTOR_MERGES
  if (copy == Copy::pair_intersection) return merge_by_pair_intersection(merge, sink);
  if (copy == Copy::conflict_detection) return merge_by_conflict_detection(merge, sink);
#endif
  (void)copy;
  portable_merge(merge, sink);
}

}  // namespace

SharedValues count(Copy copy, ShiftedList a, ShiftedList b, KeepValue keep, const void* context) {
  if (a.size == 0 || b.size == 0) return {};
  const uint32_t lo = std::max(a.stored[0] + a.offset, b.stored[0] + b.offset);
  const uint32_t hi = std::min(a.stored[a.size - 1] + a.offset, b.stored[b.size - 1] + b.offset);
  if (lo > hi) return {};
  cut(a, lo, hi);
  cut(b, lo, hi);
  const Merge merge{a.stored, a.size, b.stored, b.size, a.offset - b.offset};
  if (keep == nullptr) {
    Sink sink;
    merge_with(copy, merge, sink);
    return sink.shared;
  }
  KeepingSink sink{keep, context, a.offset, {}};
  merge_with(copy, merge, sink);
  return sink.shared;
}

}  // namespace sorted_merge

SharedValues count_shared(ShiftedList a, ShiftedList b, KeepValue keep, const void* context) {
  static const sorted_merge::Copy copy = sorted_merge::fastest_available();
  return sorted_merge::count(copy, a, b, keep, context);
}

}  // namespace freecells
