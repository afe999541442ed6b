// The merge copy for AVX2: blocks of 8 values of a against 4 of b, each of a's blocks against
// b's two pairs of values, each pair broadcast from memory. Cost O(n + m) block steps, each
// past 8 values of a or 4 of b (its speed: freecells_micro's BM_SortedMerge,
// bench/results.md).
//
// What bounds it: on the Zen 5 measured (the AVX-512 EPYC, built as AVX2-only) a step waits
// on the four vector pipes, which take every instruction of it but the broadcasts (loads
// alone) and the move to the next blocks (one compare and two conditional moves,
// vector_merge.hpp): a vector instruction taken out shortens it, a scalar one does not. A
// step of 8 values against 8 is eighteen of them: one add (a's offset), one shuffle, eight
// compares, and eight ors, adds and subtracts that fold the compares into the count, the
// floor of that form (64 pairs meet in 8 lanes, so 8 compares, each folded in once). Against
// 4, a step is ten, and the 8 values of a block of a (offset and shuffle) meet two blocks of
// b on average in place of one: fewer on the vector pipes a value, for one step more of the
// scalar move every 8 values of b. The moves then chain each run's steps on the load of the
// last values, and three runs side by side keep the pipes busy where two left them waiting
// (four gain nothing). A keeping merge's first look at a block reads its ors by the bytes'
// sign bits, which leave the vector pipes. What else was tried was slower: the count by
// the masks' popcounts (two vector instructions out, four scalar in: the step then waits on
// the instructions the processor takes in a cycle), the two halves folded into one mask by a
// blend, and b's values broadcast one at a time (no shuffle, but nine vector loads a step of
// 8 against 8, where the processor loads two a cycle). llvm-mca's Zen 3 model puts the
// broadcasts on its two shuffle pipes, where they and the compares share the four.
//
// Tested: tests/sorted_merge_test.cpp and fuzz/merge_fuzz.cpp against the portable merge,
// where the processor has AVX2; tests/emulated_cpus.sh runs the program as a Haswell.
#include "board/count/kernels/merges/merge_copies.hpp"

#if FREECELLS_VECTOR_COPIES
#include <immintrin.h>

#include <cstring>

#define FREECELLS_COPY_TARGET FREECELLS_MERGE_AVX2
#include "board/count/kernels/merges/vector_merge.hpp"

namespace freecells::sorted_merge {
namespace {

// A block of 8 values against 4: b's pairs (b[2q], b[2q+1]), q < 2, each broadcast to every
// lane pair, meet a and a with its neighbours swapped. Lane i of a pair holds b[2q + i % 2],
// so a meets b[2q + i % 2] in lane i and the swapped a meets b[2q + 1 - i % 2]: every pair of
// values meets once. Each lane of the compares of a (or of the swapped a) holds one of a's
// values, and b's values differ, so a lane matches in at most one of its two compares and
// the two can be or-ed; the swapped a's bits go back to a's lanes by swapping neighbours.
struct PairBroadcasts {
  static constexpr std::size_t kBlock = 8, kBlockB = 4, kRuns = 3;
  // A block is read where it is used: a's once with its offset, b's a pair at a time.
  struct Block {
    const uint32_t* values;
    std::size_t size;  // 1 to 8 (a's) or 4 (b's); the lanes past it hold the last value
  };
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static Block load(const uint32_t* x) {
    return {x, kBlock};
  }
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static Block load(const uint32_t* x,
                                                                               std::size_t n) {
    return {x, n};
  }
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static __m256i lanes_of(Block x) {
    if (x.size == kBlock) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x.values));
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i in_list = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(x.size)), lane);
    return _mm256_blendv_epi8(
        _mm256_set1_epi32(static_cast<int>(x.values[x.size - 1])),
        _mm256_maskload_epi32(reinterpret_cast<const int*>(x.values), in_list), in_list);
  }
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static __m256i add(Block x,
                                                                                uint32_t delta) {
    return _mm256_add_epi32(lanes_of(x), _mm256_set1_epi32(static_cast<int>(delta)));
  }
  // b's pair q in every lane pair: a load of 8 bytes for a whole block, else from its lanes.
  template <int q>
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static __m256i pair(Block b) {
    if (b.size == kBlockB) {
      long long both;
      std::memcpy(&both, b.values + 2 * q, sizeof both);
      return _mm256_set1_epi64x(both);
    }
    return _mm256_permute4x64_epi64(lanes_of(b), q * 0x55);
  }
  // The lanes of a that meet b (same), and of the swapped a (swapped), -1 where they do.
  struct Found {
    __m256i same, swapped;
  };
  // The lanes of x that meet one of the two pairs.
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static __m256i any_pair(__m256i x,
                                                                                     __m256i p0,
                                                                                     __m256i p1) {
    return _mm256_or_si256(_mm256_cmpeq_epi32(x, p0), _mm256_cmpeq_epi32(x, p1));
  }
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static Found find(__m256i a, Block b) {
    const __m256i neighbours = _mm256_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1));
    const __m256i b0 = pair<0>(b), b1 = pair<1>(b);
    return {any_pair(a, b0, b1), any_pair(neighbours, b0, b1)};
  }
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static unsigned mask(__m256i x) {
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(x)));
  }
  // Whether any lane met, read by the bytes' sign bits, which leave the vector pipes: the
  // test of the vector against itself takes one of them, and the step waits on those.
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static bool any(__m256i a, Block b) {
    const Found found = find(a, b);
    return _mm256_movemask_epi8(_mm256_or_si256(found.same, found.swapped)) != 0;
  }
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static unsigned lanes(__m256i a,
                                                                                   Block b) {
    const Found found = find(a, b);
    const unsigned swapped = mask(found.swapped);
    return mask(found.same) | (swapped & 0x55u) << 1 | (swapped >> 1 & 0x55u);
  }
  // The count in 8 lanes, each compare's -1 subtracted. Each of a's values is counted once
  // at most, and lane i counts only those in lanes i and i ^ 1 of a's blocks, a quarter of a
  // (and two) at most: below 2^32 for any list of distinct 32-bit values.
  struct Tally {
    __m256i lanes = _mm256_setzero_si256();
  };
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static void tally(Tally& tally,
                                                                               __m256i a, Block b) {
    const Found found = find(a, b);
    tally.lanes = _mm256_sub_epi32(tally.lanes, _mm256_add_epi32(found.same, found.swapped));
  }
  [[gnu::target(FREECELLS_COPY_TARGET)]] static int64_t total(const Tally& tally) {
    alignas(32) uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), tally.lanes);
    int64_t sum = 0;
    for (const uint32_t lane : lanes) sum += lane;
    return sum;
  }
};

}  // namespace

void merge_by_pair_broadcasts(const Merge& merge, Sink& sink) {
  vector_merge<PairBroadcasts>(merge, sink);
}
void merge_by_pair_broadcasts(const Merge& merge, KeepingSink& sink) {
  vector_merge<PairBroadcasts>(merge, sink);
}

}  // namespace freecells::sorted_merge
#endif
