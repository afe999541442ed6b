#include "board/count/sorted_merge.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define FREECELLS_VP2INTERSECT 1
#endif

namespace freecells {

namespace sorted_merge {

// A branch-free merge: each step moves past the smaller value, or past both when they agree.
// Starts from a[i], b[j] and calls found(value of a, whether b has it) at each step.
template <class Found>
[[gnu::always_inline]] inline void merge_from(const uint32_t* a, std::size_t n, const uint32_t* b,
                                              std::size_t m, std::size_t i, std::size_t j,
                                              Found found) {
  while (i < n && j < m) {
    const uint32_t x = a[i], y = b[j];
    found(x, x == y);
    i += x <= y;
    j += y <= x;
  }
}

int64_t portable_count(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m) {
  int64_t shared = 0;
  merge_from(a, n, b, m, 0, 0, [&](uint32_t, bool same) { shared += same; });
  return shared;
}

std::size_t portable_write(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m,
                           uint32_t* out) {
  std::size_t shared = 0;
  merge_from(a, n, b, m, 0, 0, [&](uint32_t x, bool same) {
    out[shared] = x;  // kept only when the values agree; out has room, as shared < min(n, m)
    shared += same;
  });
  return shared;
}

#ifdef FREECELLS_VP2INTERSECT
// Blocks of 16: compare a block of a with a block of b, then move past the block whose last
// value is smaller (both when the last values agree). Every pair of blocks that could hold a
// shared value meets once, and the blocks met are never met again, so each shared value is
// found once. The portable merge finishes what is left over when a list has under 16 values.
[[gnu::target("avx512f,avx512vp2intersect,popcnt")]] int64_t vector_count(const uint32_t* a,
                                                                          std::size_t n,
                                                                          const uint32_t* b,
                                                                          std::size_t m) {
  int64_t shared = 0;
  std::size_t i = 0, j = 0;
  while (i + 16 <= n && j + 16 <= m) {
    __mmask16 in_a, in_b;
    _mm512_2intersect_epi32(_mm512_loadu_si512(a + i), _mm512_loadu_si512(b + j), &in_a, &in_b);
    shared += __builtin_popcount(in_a);
    const uint32_t a_last = a[i + 15], b_last = b[j + 15];
    i += 16 * (a_last <= b_last);
    j += 16 * (b_last <= a_last);
  }
  merge_from(a, n, b, m, i, j, [&](uint32_t, bool same) { shared += same; });
  return shared;
}

[[gnu::target("avx512f,avx512vp2intersect,popcnt")]] std::size_t vector_write(
    const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m, uint32_t* out) {
  std::size_t shared = 0;
  std::size_t i = 0, j = 0;
  while (i + 16 <= n && j + 16 <= m) {
    const __m512i va = _mm512_loadu_si512(a + i);
    __mmask16 in_a, in_b;
    _mm512_2intersect_epi32(va, _mm512_loadu_si512(b + j), &in_a, &in_b);
    _mm512_mask_compressstoreu_epi32(out + shared, in_a, va);
    shared += static_cast<std::size_t>(__builtin_popcount(in_a));
    const uint32_t a_last = a[i + 15], b_last = b[j + 15];
    i += 16 * (a_last <= b_last);
    j += 16 * (b_last <= a_last);
  }
  merge_from(a, n, b, m, i, j, [&](uint32_t x, bool same) {
    out[shared] = x;
    shared += same;
  });
  return shared;
}
#else
int64_t vector_count(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m) {
  return portable_count(a, n, b, m);
}
std::size_t vector_write(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m,
                         uint32_t* out) {
  return portable_write(a, n, b, m, out);
}
#endif

}  // namespace sorted_merge

bool vector_merges() {
#ifdef FREECELLS_VP2INTERSECT
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vp2intersect");
  }();
  return available;
#else
  return false;
#endif
}

int64_t count_shared(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m) {
  static const auto merge =
      vector_merges() ? sorted_merge::vector_count : sorted_merge::portable_count;
  return merge(a, n, b, m);
}

std::size_t write_shared(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m,
                         uint32_t* out) {
  static const auto merge =
      vector_merges() ? sorted_merge::vector_write : sorted_merge::portable_write;
  return merge(a, n, b, m, out);
}

}  // namespace freecells
