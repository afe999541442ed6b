#include "board/count/sorted_merge.hpp"

#include <algorithm>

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
// The lanes of a whose value is somewhere in b. The instruction sets a pair of mask
// registers; asked through the intrinsic, GCC stores both to memory and reads one back, which
// costs about 15% of the merge.
[[gnu::target("avx512f,avx512vp2intersect,popcnt")]] inline unsigned in_both(__m512i a, __m512i b) {
  unsigned lanes;
  asm("vp2intersectd %2, %1, %%k2\n\tkmovw %%k2, %0" : "=r"(lanes) : "v"(a), "v"(b) : "k2", "k3");
  return lanes;
}

// 16 when a block's last value minus the other's is <= 0, else 0. Written as a sign mask:
// as a comparison, GCC turns one of the two moves into a branch, which the random order of
// the values mispredicts half the time (the merge took twice as long).
inline std::size_t past_block(int64_t last_minus_other) {
  return static_cast<std::size_t>(((last_minus_other - 1) >> 63) & 16);
}

// One merge: [a, a_end) with [b, b_end).
struct Run {
  const uint32_t* a;
  const uint32_t* a_end;
  const uint32_t* b;
  const uint32_t* b_end;
  // Block steps that are safe whatever the values: each moves past at least one block.
  std::size_t sure_steps() const {
    const auto a_blocks = static_cast<std::size_t>(a_end - a) / 16;
    const auto b_blocks = static_cast<std::size_t>(b_end - b) / 16;
    return a_blocks < b_blocks ? a_blocks : b_blocks;
  }
  std::size_t room() const {
    const auto n = static_cast<std::size_t>(a_end - a), m = static_cast<std::size_t>(b_end - b);
    return n < m ? n : m;
  }
};

#define FREECELLS_VECTOR [[gnu::target("avx512f,avx512vp2intersect,popcnt"), gnu::always_inline]]

// Compares the current blocks of 16, calls sink.block(s, a's block, lanes of it in b's
// block), and moves past the block whose last value is smaller (both when the last values
// agree). Every pair of blocks that could hold a shared value meets once, and the blocks met
// are never met again, so each shared value is found once.
template <class Sink>
FREECELLS_VECTOR inline void block_step(Run& run, Sink& sink, std::size_t s) {
  const __m512i block = _mm512_loadu_si512(run.a);
  sink.block(s, block, in_both(block, _mm512_loadu_si512(run.b)));
  const int64_t last_a_minus_b = int64_t{run.a[15]} - int64_t{run.b[15]};
  run.a += past_block(last_a_minus_b);
  run.b += past_block(-last_a_minus_b);
}

// A block step waits on the load of the last values it compares, so a lone merge runs at
// the speed of that chain. Three merges over disjoint ranges of values, cut at a's thirds,
// run side by side: 1.6x faster than one (four spill registers and gain nothing).
constexpr std::size_t kRuns = 3;

void split(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m, Run (&runs)[kRuns]) {
  if (n < kRuns * 64) {  // too short to pay for the cuts: one run, the others empty
    runs[0] = {a, a + n, b, b + m};
    runs[1] = runs[2] = {a + n, a + n, b + m, b + m};
    return;
  }
  const uint32_t* b_from = b;
  for (std::size_t s = 0; s < kRuns; ++s) {
    const std::size_t a_from = n * s / kRuns, a_to = n * (s + 1) / kRuns;
    // b's values below a[a_to] go with this run: a value shared lies in one run of each.
    const uint32_t* b_to = a_to < n ? std::lower_bound(b_from, b + m, a[a_to]) : b + m;
    runs[s] = {a + a_from, a + a_to, b_from, b_to};
    b_from = b_to;
  }
}

// sink.block for the blocks, then sink.one(s, value of a, whether b has it) for what is left
// of each run once one of its lists has under 16 values.
template <class Sink>
FREECELLS_VECTOR inline void merge_runs(Run (&runs)[kRuns], Sink& sink) {
  static_assert(kRuns == 3);
  // Rounds of steps that need no bounds checks, while every run has blocks in both lists.
  for (;;) {
    const std::size_t steps =
        std::min({runs[0].sure_steps(), runs[1].sure_steps(), runs[2].sure_steps()});
    if (steps == 0) break;
    for (std::size_t k = 0; k < steps; ++k) {
      block_step(runs[0], sink, 0);
      block_step(runs[1], sink, 1);
      block_step(runs[2], sink, 2);
    }
  }
  for (std::size_t s = 0; s < kRuns; ++s) {
    Run& run = runs[s];
    for (std::size_t steps; (steps = run.sure_steps()) != 0;) {
      for (std::size_t k = 0; k < steps; ++k) block_step(run, sink, s);
    }
    merge_from(run.a, static_cast<std::size_t>(run.a_end - run.a), run.b,
               static_cast<std::size_t>(run.b_end - run.b), 0, 0,
               [&](uint32_t x, bool same) { sink.one(s, x, same); });
  }
}

struct CountSink {
  FREECELLS_VECTOR void block(std::size_t, __m512i, unsigned lanes) {
    shared += __builtin_popcount(lanes);
  }
  void one(std::size_t, uint32_t, bool same) { shared += same; }
  int64_t shared = 0;
};

// Each run writes into its own part of out (room for its shorter list), closed up after.
struct WriteSink {
  FREECELLS_VECTOR void block(std::size_t s, __m512i values, unsigned lanes) {
    if (lanes != 0) [[unlikely]] {  // compressing stores are slow, and shared values rare
      _mm512_mask_compressstoreu_epi32(part[s] + written[s], static_cast<__mmask16>(lanes), values);
      written[s] += static_cast<std::size_t>(__builtin_popcount(lanes));
    }
  }
  void one(std::size_t s, uint32_t x, bool same) {
    part[s][written[s]] = x;  // room: written[s] < the run's room while it runs
    written[s] += same;
  }
  uint32_t* part[kRuns];
  std::size_t written[kRuns] = {};
};

[[gnu::target("avx512f,avx512vp2intersect,popcnt")]] int64_t vector_count(const uint32_t* a,
                                                                          std::size_t n,
                                                                          const uint32_t* b,
                                                                          std::size_t m) {
  Run runs[kRuns];
  split(a, n, b, m, runs);
  CountSink sink;
  merge_runs(runs, sink);
  return sink.shared;
}

[[gnu::target("avx512f,avx512vp2intersect,popcnt")]] std::size_t vector_write(
    const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m, uint32_t* out) {
  Run runs[kRuns];
  split(a, n, b, m, runs);
  WriteSink sink;
  sink.part[0] = out;
  for (std::size_t s = 1; s < kRuns; ++s) sink.part[s] = sink.part[s - 1] + runs[s - 1].room();
  merge_runs(runs, sink);
  std::size_t shared = sink.written[0];
  for (std::size_t s = 1; s < kRuns; ++s) {
    std::copy(sink.part[s], sink.part[s] + sink.written[s], out + shared);
    shared += sink.written[s];
  }
  return shared;
}
#undef FREECELLS_VECTOR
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
