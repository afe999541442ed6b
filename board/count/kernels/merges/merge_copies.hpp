// What the merge copies share (sorted_merge.cpp and the vector copies, sorted_merge_*.cpp):
// the merge of two cut lists, the sinks that take what it finds, each vector copy's
// instruction sets and its entry points. Internal to the merges.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "board/count/kernels/merges/sorted_merge.hpp"

namespace freecells::sorted_merge {

// The merges compare a's stored values plus `delta` with b's stored values: both lists cut
// to a common range of values, in which a + delta is a's value less b's offset.
struct Merge {
  const uint32_t* a;
  std::size_t n;
  const uint32_t* b;
  std::size_t m;
  uint32_t delta;
};

// What the merges find: block(a's block, lanes of it that b has) and one(a's stored value,
// whether b has it). A Sink only counts; a KeepingSink also asks keep about each shared
// value, as a's own value (stored + a's offset). Counting alone stays branch-free: on boards
// of 10^6 per side a block of 16 shares a value about as often as not, so a branch on it
// would be mispredicted half the time.
struct Sink {
  static constexpr bool kKeeps = false;
  void block(const uint32_t*, unsigned lanes) { shared.count += std::popcount(lanes); }
  void one(uint32_t, bool same) { shared.count += same; }
  SharedValues shared;
};

// A KeepingSink gathers the shared values (a's stored values) and asks keep about them a
// batch at a time: keep's look-ups are then independent of the merge and of one another, so
// that their cache misses overlap (on a row of a board 10^7 wide, with 3*10^4 pieces, about 90
// shared values, each a look-up in a bitset of 10^7 bits).
struct KeepingSink {
  static constexpr bool kKeeps = true;
  static constexpr std::size_t kBatch = 256;
  KeepingSink(KeepValue keep_value, uint32_t offset) : keep(keep_value), a_offset(offset) {}
  void block(const uint32_t* a_block, unsigned lanes) {
    for (; lanes != 0; lanes &= lanes - 1) found[size++] = a_block[std::countr_zero(lanes)];
    if (size > kBatch) ask();
  }
  void one(uint32_t stored, bool same) {
    found[size] = stored;
    size += same;
    if (size > kBatch) ask();
  }
  // Asks keep about every value gathered; called once more after the merge.
  void ask() {
    shared.count += static_cast<int64_t>(size);
    for (std::size_t i = 0; i < size; ++i) shared.kept += keep(found[i] + a_offset);
    size = 0;
  }
  KeepValue keep;
  uint32_t a_offset;
  SharedValues shared{};
  std::size_t size = 0;
  uint32_t found[kBatch + 16];  // written before read: left uninitialised
};

// The vector copies, each compiled for its own instruction sets; call only where the processor
// has them. GCC turns AVX512DQ on with VP2INTERSECT, so that copy may hold DQ instructions
// (kmovb) and names it; the lap pairs' copy (lap_pairs_vp2intersect.cpp) uses the same list.
#define FREECELLS_MERGE_VP2INTERSECT "avx512f,avx512dq,avx512vp2intersect,popcnt"
#define FREECELLS_MERGE_AVX512 "avx512f,popcnt"
#define FREECELLS_MERGE_AVX2 "avx2,popcnt"
#if FREECELLS_VECTOR_COPIES
void merge_by_pair_intersection(const Merge& merge, Sink& sink);
void merge_by_pair_intersection(const Merge& merge, KeepingSink& sink);
void merge_by_turned_quarters(const Merge& merge, Sink& sink);
void merge_by_turned_quarters(const Merge& merge, KeepingSink& sink);
void merge_by_pair_broadcasts(const Merge& merge, Sink& sink);
void merge_by_pair_broadcasts(const Merge& merge, KeepingSink& sink);
#endif

}  // namespace freecells::sorted_merge
