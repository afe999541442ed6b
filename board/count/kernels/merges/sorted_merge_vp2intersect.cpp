// The merge copy for AVX-512 VP2INTERSECT: blocks of 16 values against 16. Cost O(n + m)
// block steps of 16 values (its speed: freecells_micro's BM_SortedMerge, bench/results.md).
//
// Tested: tests/sorted_merge_test.cpp and fuzz/merge_fuzz.cpp against the portable merge,
// where the processor has VP2INTERSECT (no emulator here has it).
#include "board/count/kernels/merges/merge_copies.hpp"

#if FREECELLS_VECTOR_COPIES
#include <immintrin.h>

#define FREECELLS_COPY_TARGET FREECELLS_MERGE_VP2INTERSECT
#include "board/count/kernels/merges/pair_intersection.hpp"
#include "board/count/kernels/merges/vector_merge.hpp"
#include "board/count/kernels/merges/zmm_blocks.hpp"

namespace freecells::sorted_merge {
namespace {

// Blocks of 16 against 16, by VP2INTERSECT, four runs side by side: a step is few
// instructions, which wait on the chain of loads that moves each run on, so four runs keep
// the compares busy where three left them waiting (on the Zen 5 measured).
struct PairIntersection : ZmmBlocks {
  static constexpr std::size_t kRuns = 4;
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static unsigned lanes(Vector a,
                                                                                   Vector b) {
    return pair_intersection_lanes(a, b);
  }
};

}  // namespace

void merge_by_pair_intersection(const Merge& merge, Sink& sink) {
  vector_merge<PairIntersection>(merge, sink);
}
void merge_by_pair_intersection(const Merge& merge, KeepingSink& sink) {
  vector_merge<PairIntersection>(merge, sink);
}

}  // namespace freecells::sorted_merge
#endif
