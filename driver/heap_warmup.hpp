// Mapping the memory a case's set-up will use in one system call, for the programs that count
// one part of a case (freecells-part, and freecells-job for a dealt case: part_count.cpp):
// every part of a case repeats the set-up (reading, sets, walks, windows), and on a virtual
// machine a page fault is dear, so first touches of fresh pages are a large share of that
// set-up (docs/history.md has the figures).
// Hints only: where the C library or the kernel lacks what they use, they do nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace freecells {

// Freed memory stays in the process's heap, and large blocks come from the heap too (not from
// fresh mappings of their own), so that memory mapped once is reused. Call before allocating.
void keep_freed_memory();

// Maps `bytes` of heap memory at once and frees it for the set-up to reuse.
void populate_heap(std::size_t bytes);

// What a part's set-up of `pieces` pieces touches, about: 96 bytes a piece (the four sets'
// tables and sorted arrays, the walks, the windows), at most 32 MB, since the count of pieces
// is the input's own claim.
std::size_t setup_bytes(int64_t pieces);

}  // namespace freecells
