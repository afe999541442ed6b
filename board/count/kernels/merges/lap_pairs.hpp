// The pairs that the laps of a column make with A at once, for the way by shifted laps
// (ways/merged_laps.cpp): for an ascending list xs (a column's cells on D in lap 0, as
// antidiagonal residues) and an ascending list as (A, its first members repeated past W - 1),
// the pairs (x, a) with a = x + 2j for some j < laps, that is lap j's cells on A.
//
// Three copies give the same counts (their table, with prices, in lap_pairs.cpp); the fastest
// the processor has is chosen at run time:
// - shifted_intersections (AVX-512 VP2INTERSECT): a block of 16 xs against a block of 16 as,
//   once for each shift 2j, in one pass over both lists (lap_pairs_vp2intersect.cpp);
// - packed_compares (AVX2): a block of 8 xs against a block of 16 as in 16 compares that tell
//   every shift at once, in one pass over both lists (lap_pairs_avx2.cpp);
// - portable: for each x, the members of as in [x, x + 2 (laps - 1)].
// The way by merged laps (one merge against the union of the shifted copies of A) competes
// with these in the cost model, by the price of the copy the processor runs.
//
// Tested: tests/lap_pairs_test.cpp and fuzz/merge_fuzz.cpp against the pairs counted one by
// one, for every copy the processor has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "board/count/kernels/merges/sorted_merge.hpp"
#include "board/cpu_features.hpp"

namespace freecells {

// The most laps the pairs are counted for at once: the vector copy is exact while the
// shifts span less than a block of 16 distinct values (lap_pairs_vp2intersect.cpp).
constexpr int kMostLapShifts = 8;

// The list `as` is read a block past its end: it must be followed by kLapPad values of
// kLapPadValue, above every value with a pair (pad_lap_list appends them).
constexpr std::size_t kLapPad = 16;
constexpr uint32_t kLapPadValue = 0xE0000001;
void pad_lap_list(std::vector<uint32_t>& values);  // values then the pad, capacity kept

// #{(x, a) : x in xs, a in as, a - x in {0, 2, ..., 2 (laps - 1)}}, for 1 <= laps <=
// kMostLapShifts, xs strictly ascending values below 2^31 and `as` strictly ascending below
// 2^31 + 2 kMostLapShifts, padded as above.
int64_t count_lap_pairs(ShiftedList xs, std::span<const uint32_t> as, int laps);

namespace lap_pairs {

// A copy's count of the lists cut to the range where pairs can lie: xs non-empty, as from its
// first member >= xs' first value to its end, the pad after it.
using Entry = int64_t (*)(ShiftedList xs, std::span<const uint32_t> as, int laps);

std::span<const CopyRow<Entry>> copies();  // fastest first
const CopyRow<Entry>& fastest();           // chosen once

// count_lap_pairs by one copy; call only where available(copy).
int64_t count(const CopyRow<Entry>& copy, ShiftedList xs, std::span<const uint32_t> as, int laps);

#if FREECELLS_VECTOR_COPIES
// Compiled for the merges' VP2INTERSECT list (merge_copies.hpp).
int64_t lap_pairs_by_shifted_intersections(ShiftedList xs, std::span<const uint32_t> as, int laps);
// Compiled for the merges' AVX2 list.
int64_t lap_pairs_by_packed_compares(ShiftedList xs, std::span<const uint32_t> as, int laps);
#endif

}  // namespace lap_pairs

}  // namespace freecells
