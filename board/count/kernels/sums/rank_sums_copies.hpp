// The vector copies of the sums of ranks and of window counts: AVX-512 (rank_sums_avx512.cpp),
// by chunks of 4 and of 8, and AVX2 (rank_sums_avx2.cpp): their instruction sets and entry
// points. Internal to the rank sums; call only where the processor has the sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "board/count/kernels/sums/rank_sums.hpp"
#include "board/cpu_features.hpp"

#define FREECELLS_RANKS_AVX512 "avx512f"
// The processors of the chunks of 8 (rank_sums.cpp's table), told by a set they have.
#define FREECELLS_RANKS_AVX512_EIGHTS "avx512f,avx512vp2intersect"
#define FREECELLS_RANKS_AVX2 "avx2"

namespace freecells::rank_sums {

#if FREECELLS_VECTOR_COPIES
// A block's members compared 4 between two tests of its end, or 8 (`_in_eights`).
int64_t sum_by_vectors(std::span<const uint32_t> sorted, Start start, const uint32_t* first,
                       const uint32_t* last, uint32_t top);
int64_t windows_by_vectors(std::span<const uint32_t> sorted, Start start, const uint32_t* first,
                           const uint32_t* last, uint32_t top, uint32_t width);
int64_t sum_by_vectors_in_eights(std::span<const uint32_t> sorted, Start start,
                                 const uint32_t* first, const uint32_t* last, uint32_t top);
int64_t windows_by_vectors_in_eights(std::span<const uint32_t> sorted, Start start,
                                     const uint32_t* first, const uint32_t* last, uint32_t top,
                                     uint32_t width);
// Each member against a block's 16 bounds in two vectors of 8.
int64_t sum_avx2(std::span<const uint32_t> sorted, Start start, const uint32_t* first,
                 const uint32_t* last, uint32_t top);
int64_t windows_avx2(std::span<const uint32_t> sorted, Start start, const uint32_t* first,
                     const uint32_t* last, uint32_t top, uint32_t width);
#endif

}  // namespace freecells::rank_sums
