// The merge copy for AVX-512 VP2INTERSECT: blocks of 16 values against 16. Cost O(n + m)
// block steps of 16 values; about 0.1 ns a value on an AMD EPYC (freecells_micro's
// BM_SortedMerge).
//
// Tested: tests/sorted_merge_test.cpp and fuzz/merge_fuzz.cpp against the portable merge,
// where the processor has VP2INTERSECT (no emulator here has it).
#include "board/count/kernels/merge_copies.hpp"

#if FREECELLS_VECTOR_COPIES
#include <immintrin.h>

#define FREECELLS_COPY_TARGET FREECELLS_MERGE_VP2INTERSECT
#include "board/count/kernels/vector_merge.hpp"
#include "board/count/kernels/zmm_blocks.hpp"

namespace freecells::sorted_merge {
namespace {

// Blocks of 16 against 16, by VP2INTERSECT. The instruction sets a pair of mask registers;
// asked through the intrinsic, GCC stores both to memory and reads one back, which cost
// about 15% of the merge, so the mask is read straight into a register here.
struct PairIntersection : ZmmBlocks {
  [[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] static unsigned lanes(Vector a,
                                                                                   Vector b) {
    unsigned lanes;
    asm("vp2intersectd %2, %1, %%k2\n\tkmovw %%k2, %0" : "=r"(lanes) : "v"(a), "v"(b) : "k2", "k3");
    return lanes;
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
