// The vector copy of the sums of ranks and of window counts (rank_sums_avx512.cpp): its
// instruction sets and entry points. Internal to the rank sums; call only where the processor
// has the sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "board/cpu_features.hpp"

#define FREECELLS_RANKS_AVX512 "avx512f"

namespace freecells::rank_sums {

#if FREECELLS_VECTOR_COPIES
int64_t sum_by_vectors(std::span<const uint32_t> sorted, std::size_t below, const uint32_t* first,
                       const uint32_t* last, uint32_t top);
int64_t windows_by_vectors(std::span<const uint32_t> sorted, std::size_t below,
                           const uint32_t* first, const uint32_t* last, uint32_t top,
                           uint32_t width);
#endif

}  // namespace freecells::rank_sums
