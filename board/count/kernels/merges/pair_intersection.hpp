// VP2INTERSECT's lanes, for the copies that compare blocks of 16 values with it (the merge in
// sorted_merge_vp2intersect.cpp, the lap pairs in lap_pairs_vp2intersect.cpp). The including
// file defines FREECELLS_COPY_TARGET first, holding the instruction sets below; this is compiled
// for them, in its anonymous namespace.
#pragma once

#include <immintrin.h>

namespace freecells {
namespace {

// The lanes of a that b holds. The instruction sets a pair of mask registers; asked through
// the intrinsic, GCC stores both to memory and reads one back, a round trip on every block,
// so the mask is read straight into a register here.
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline unsigned pair_intersection_lanes(
    __m512i a, __m512i b) {
  unsigned lanes;
  asm("vp2intersectd %2, %1, %%k2\n\tkmovw %%k2, %0" : "=r"(lanes) : "v"(a), "v"(b) : "k2", "k3");
  return lanes;
}

}  // namespace
}  // namespace freecells
