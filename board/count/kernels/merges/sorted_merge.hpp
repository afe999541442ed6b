// The values two ascending lists share, for the sparse count's merges (ways/merges.cpp).
//
// A list is a sorted array read with an offset (a residue set shifted along a line), so the
// merges need no copy of it: memory stays at the sets themselves.
//
// Four copies give the same results and differ in speed (their table, with prices, is in
// sorted_merge.cpp, their instruction sets in merge_copies.hpp); the fastest the processor
// has is chosen at run time:
// - pair_intersection (AVX-512 VP2INTERSECT, which compares 16 values with 16 in one
//   instruction; sorted_merge_vp2intersect.cpp);
// - pair_broadcasts (AVX2, 8 values with 8 in eight compares against b's pairs of values,
//   each broadcast; sorted_merge_avx2.cpp);
// - turned_quarters (AVX-512F, 16 values with 16 in sixteen compares against turned copies;
//   sorted_merge_avx512.cpp), after AVX2 in the table: slower than it inside the count on
//   both processors measured (docs/history.md);
// - portable (one value a step, branch-free).
//
// Tested: tests/sorted_merge_test.cpp runs every copy the processor has against
// std::set_intersection; every board test runs the chosen one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "board/cpu_features.hpp"

namespace freecells {

// The values (stored[i] + offset) mod 2^32 for i < size, strictly ascending as stored is:
// the offset may be "negative" (above 2^32 - stored[0]) only if it wraps every value.
struct ShiftedList {
  const uint32_t* stored;
  std::size_t size;
  uint32_t offset;
};

// A test asked of each value two lists share: a reference to any callable bool(uint32_t),
// which must outlive the call it is passed to.
class KeepValue {
 public:
  template <class F>
  KeepValue(const F& f)  // NOLINT: a lambda converts where a KeepValue is asked for
      : callable_(&f), call_([](const void* callable, uint32_t value) -> bool {
          return (*static_cast<const F*>(callable))(value);
        }) {}
  bool operator()(uint32_t value) const { return call_(callable_, value); }

 private:
  const void* callable_;
  bool (*call_)(const void*, uint32_t);
};

struct SharedValues {
  int64_t count = 0;  // values in both lists
  int64_t kept = 0;   // of those, the ones keep(value) keeps
};

// The values in both lists, and with `keep` how many of those it keeps (called once for
// each shared value, which the sparse count has few of). Each list is first cut to the range
// of values the other spans, by binary search.
SharedValues count_shared(ShiftedList a, ShiftedList b);
SharedValues count_shared(ShiftedList a, ShiftedList b, KeepValue keep);

namespace sorted_merge {

// A copy's merges of two lists cut to a common range (merge_copies.hpp): one that counts, and
// one that also asks keep about each shared value.
struct Merge;
struct Sink;
struct KeepingSink;
struct Entry {
  void (*count)(const Merge& merge, Sink& sink);
  void (*count_keeping)(const Merge& merge, KeepingSink& sink);
  // The price of a value of the first list, in thirds of the row's price, where it is the much
  // longer one (Prices::merge_long_thirds): 3 where both lists go by blocks alike.
  int64_t long_list_thirds;
};

std::span<const CopyRow<Entry>> copies();  // fastest first
const CopyRow<Entry>& fastest();           // chosen once

// count_shared by one copy; call only where available(copy).
SharedValues count(const CopyRow<Entry>& copy, ShiftedList a, ShiftedList b);
SharedValues count(const CopyRow<Entry>& copy, ShiftedList a, ShiftedList b, KeepValue keep);

}  // namespace sorted_merge

}  // namespace freecells
