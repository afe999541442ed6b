/*
 * Asks the C library to hold on to freed memory, and faults in heap pages ahead of use by
 * allocating one block, populating it and freeing it. Later allocations gain only if the heap
 * still holds those pages, so the retention settings belong first.
 */
#include "driver/heap_warmup.hpp"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace freecells {

namespace {
// Linux 5.14 and later; older kernels refuse it (EINVAL), and nothing is populated.
#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
constexpr int MADV_POPULATE_WRITE = 23;
#endif
constexpr std::size_t kPage = 4096;
}  // namespace

void keep_freed_memory() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

void populate_heap(std::size_t bytes) {
#if defined(__linux__)
  if (bytes < 16 * kPage) return;
  void* block = std::malloc(bytes);
  if (block == nullptr) return;
  // The whole pages inside the block.
  const auto first = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~uintptr_t{kPage - 1};
  // Rounded down, as first is rounded up, so that no page shared with a neighbouring block is
  // included.
  const auto last = (reinterpret_cast<uintptr_t>(block) + bytes) & ~uintptr_t{kPage - 1};
  madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
  std::free(block);
#else
  (void)bytes;
#endif
}

std::size_t setup_bytes(int64_t pieces) {
  constexpr int64_t kMost = int64_t{32} << 20;
  if (pieces <= 0) return 0;
  // Compared by division so that the product cannot overflow: 349525 pieces give 33554400 bytes,
  // one more gives the cap.
  return static_cast<std::size_t>(pieces > kMost / 96 ? kMost : pieces * 96);
}

}  // namespace freecells
