#include "board/count/sorted_merge.hpp"

#include <algorithm>
#include <bit>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define FREECELLS_VECTOR_MERGES 1
#endif

namespace freecells {

namespace sorted_merge {

namespace {

// One value a step, branch-free: each step moves past the smaller value, or past both when
// they agree, and calls found(value of a, whether b has it).
template <class Found>
[[gnu::always_inline]] inline void merge_values(const uint32_t* a, const uint32_t* a_end,
                                                const uint32_t* b, const uint32_t* b_end,
                                                Found found) {
  while (a != a_end && b != b_end) {
    const uint32_t x = *a, y = *b;
    found(x, x == y);
    a += x <= y;
    b += y <= x;
  }
}

// What the merges do with what they find: block(run, a's block, lanes of it that b has) and
// one(run, value of a, whether b has it).
struct CountSink {
  void block(std::size_t, const uint32_t*, unsigned lanes) { shared += std::popcount(lanes); }
  void one(std::size_t, uint32_t, bool same) { shared += same; }
  int64_t shared = 0;
};

// Each run writes into its own part of out (room for its shorter list); close_up joins them.
template <std::size_t kRuns>
struct WriteSink {
  void block(std::size_t s, const uint32_t* values, unsigned lanes) {
    for (; lanes != 0; lanes &= lanes - 1) part[s][written[s]++] = values[std::countr_zero(lanes)];
  }
  void one(std::size_t s, uint32_t x, bool same) {
    part[s][written[s]] = x;  // room: written[s] < the run's room while it runs
    written[s] += same;
  }
  std::size_t close_up() const {
    std::size_t shared = written[0];
    for (std::size_t s = 1; s < kRuns; ++s) {
      std::copy(part[s], part[s] + written[s], part[0] + shared);
      shared += written[s];
    }
    return shared;
  }
  uint32_t* part[kRuns];
  std::size_t written[kRuns] = {};
};

int64_t portable_count(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m) {
  CountSink sink;
  merge_values(a, a + n, b, b + m, [&](uint32_t x, bool same) { sink.one(0, x, same); });
  return sink.shared;
}

std::size_t portable_write(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m,
                           uint32_t* out) {
  WriteSink<1> sink;
  sink.part[0] = out;
  merge_values(a, a + n, b, b + m, [&](uint32_t x, bool same) { sink.one(0, x, same); });
  return sink.written[0];
}

}  // namespace

#ifdef FREECELLS_VECTOR_MERGES
namespace {

// The vector merges compare a block of a with a block of b, then move past the block whose
// last value is smaller (both when the last values agree). Every pair of blocks that could
// hold a shared value meets once, and the blocks met are never met again, so each shared
// value is found once. The one-value merge finishes once a list has less than a block left.
//
// A block step waits on the load of the last values it compares, so a lone merge runs at the
// speed of that chain. Three merges over disjoint ranges of values, cut at a's thirds, run
// side by side: 1.6x faster than one (four spill registers and gain nothing).
constexpr std::size_t kRuns = 3;

// One merge: [a, a_end) with [b, b_end).
struct Run {
  const uint32_t* a;
  const uint32_t* a_end;
  const uint32_t* b;
  const uint32_t* b_end;
  // Block steps that are safe whatever the values: each moves past at least one block.
  std::size_t sure_steps(std::size_t block) const {
    return std::min(static_cast<std::size_t>(a_end - a), static_cast<std::size_t>(b_end - b)) /
           block;
  }
  std::size_t room() const {
    return std::min(static_cast<std::size_t>(a_end - a), static_cast<std::size_t>(b_end - b));
  }
};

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

// kBlock when a block's last value minus the other's is <= 0, else 0. Written as a sign
// mask: as a comparison, GCC turns one of the two moves into a branch, which the random order
// of the values mispredicts half the time (the merge took twice as long).
template <std::size_t kBlock>
std::size_t past_block(int64_t last_minus_other) {
  return static_cast<std::size_t>(((last_minus_other - 1) >> 63) & int64_t{kBlock});
}

// Every vector function here is compiled for the union of the two copies' instruction sets,
// so that the shared steps inline into both. The conflict-detection copy runs only where its
// own sets are present, and uses nothing else: the compiler never emits VP2INTERSECT on its
// own, and that copy's code never asks for it.
#define FREECELLS_MERGE_TARGET "avx512f,avx512cd,avx512vl,avx512vp2intersect,popcnt"

// Blocks of 16 against 16, by VP2INTERSECT. The instruction sets a pair of mask registers;
// asked through the intrinsic, GCC stores both to memory and reads one back, which cost
// about 15% of the merge, so the mask is read straight into a register here.
struct PairIntersection {
  static constexpr std::size_t kBlock = 16;
  [[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] static unsigned lanes(__m512i a,
                                                                                    __m512i b) {
    unsigned lanes;
    asm("vp2intersectd %2, %1, %%k2\n\tkmovw %%k2, %0" : "=r"(lanes) : "v"(a), "v"(b) : "k2", "k3");
    return lanes;
  }
  [[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] static unsigned lanes(
      const uint32_t* a, const uint32_t* b) {
    return lanes(_mm512_loadu_si512(a), _mm512_loadu_si512(b));
  }
  // Blocks of n values, 1 <= n <= 16, the lanes past them holding the block's last value.
  [[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] static __m512i padded(
      const uint32_t* x, std::size_t n) {
    return _mm512_mask_loadu_epi32(_mm512_set1_epi32(static_cast<int>(x[n - 1])),
                                   static_cast<__mmask16>((1u << n) - 1), x);
  }
  [[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] static unsigned lanes(
      const uint32_t* a, std::size_t na, const uint32_t* b, std::size_t nb) {
    return lanes(padded(a, na), padded(b, nb));
  }
};

// Blocks of 8 against 8, by VPCONFLICTD over b's block then a's: a lane of a finds an equal
// value only in b's block, as each list's values differ.
// (GCC 12 warns that the intrinsic inserting a half may read an uninitialised value: its
// own placeholder for the half it replaces. A permute in its place is 1.4x slower.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
struct ConflictDetection {
  static constexpr std::size_t kBlock = 8;
  [[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] static unsigned lanes(__m256i a,
                                                                                    __m256i b) {
    const __m512i both = _mm512_inserti64x4(_mm512_castsi256_si512(b), a, 1);
    const __m512i equal_before = _mm512_conflict_epi32(both);
    return static_cast<unsigned>(_mm512_test_epi32_mask(equal_before, equal_before)) >> 8;
  }
  [[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] static unsigned lanes(
      const uint32_t* a, const uint32_t* b) {
    return lanes(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)),
                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)));
  }
  // Blocks of n values, 1 <= n <= 8, the lanes past them holding the block's last value.
  [[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] static __m256i padded(
      const uint32_t* x, std::size_t n) {
    return _mm256_mask_loadu_epi32(_mm256_set1_epi32(static_cast<int>(x[n - 1])),
                                   static_cast<__mmask8>((1u << n) - 1), x);
  }
  [[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] static unsigned lanes(
      const uint32_t* a, std::size_t na, const uint32_t* b, std::size_t nb) {
    return lanes(padded(a, na), padded(b, nb));
  }
};
#pragma GCC diagnostic pop

template <class Compare, class Sink>
[[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] inline void block_step(Run& run,
                                                                                   Sink& sink,
                                                                                   std::size_t s) {
  constexpr std::size_t kBlock = Compare::kBlock;
  const unsigned lanes = Compare::lanes(run.a, run.b);
  if (lanes != 0) [[unlikely]] {  // shared values are rare in the long merges
    sink.block(s, run.a, lanes);
  }
  const int64_t last_a_minus_b = int64_t{run.a[kBlock - 1]} - int64_t{run.b[kBlock - 1]};
  run.a += past_block<kBlock>(last_a_minus_b);
  run.b += past_block<kBlock>(-last_a_minus_b);
}

// The rest of a run once a list has less than a block left: the same steps over blocks cut
// short at the lists' ends, their lanes past the end padded with the block's last value,
// which b's lanes may repeat harmlessly and a's are masked off. (Merging these ends one value
// at a time, three runs of three merges a row, cost more than the blocks themselves for
// K = 200 pieces: each value waits on the previous comparison.)
template <class Compare, class Sink>
[[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] inline void finish(Run& run, Sink& sink,
                                                                               std::size_t s) {
  constexpr std::size_t kBlock = Compare::kBlock;
  while (run.a != run.a_end && run.b != run.b_end) {
    const std::size_t na = std::min(kBlock, static_cast<std::size_t>(run.a_end - run.a));
    const std::size_t nb = std::min(kBlock, static_cast<std::size_t>(run.b_end - run.b));
    const unsigned lanes = Compare::lanes(run.a, na, run.b, nb) & ((1u << na) - 1);
    if (lanes != 0) sink.block(s, run.a, lanes);
    const int64_t last_a_minus_b = int64_t{run.a[na - 1]} - int64_t{run.b[nb - 1]};
    if (last_a_minus_b <= 0) run.a += na;
    if (last_a_minus_b >= 0) run.b += nb;
  }
}

template <class Compare, class Sink>
[[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] inline void merge_runs(
    Run (&runs)[kRuns], Sink& sink) {
  static_assert(kRuns == 3);
  constexpr std::size_t kBlock = Compare::kBlock;
  // Rounds of steps that need no bounds checks, while every run has blocks in both lists.
  for (;;) {
    const std::size_t steps = std::min(
        {runs[0].sure_steps(kBlock), runs[1].sure_steps(kBlock), runs[2].sure_steps(kBlock)});
    if (steps == 0) break;
    for (std::size_t k = 0; k < steps; ++k) {
      block_step<Compare>(runs[0], sink, 0);
      block_step<Compare>(runs[1], sink, 1);
      block_step<Compare>(runs[2], sink, 2);
    }
  }
  for (std::size_t s = 0; s < kRuns; ++s) {
    Run& run = runs[s];
    for (std::size_t steps; (steps = run.sure_steps(kBlock)) != 0;) {
      for (std::size_t k = 0; k < steps; ++k) block_step<Compare>(run, sink, s);
    }
    finish<Compare>(run, sink, s);
  }
}

template <class Compare>
[[gnu::target(FREECELLS_MERGE_TARGET)]] int64_t vector_count(const uint32_t* a, std::size_t n,
                                                             const uint32_t* b, std::size_t m) {
  Run runs[kRuns];
  split(a, n, b, m, runs);
  CountSink sink;
  merge_runs<Compare>(runs, sink);
  return sink.shared;
}

template <class Compare>
[[gnu::target(FREECELLS_MERGE_TARGET)]] std::size_t vector_write(const uint32_t* a, std::size_t n,
                                                                 const uint32_t* b, std::size_t m,
                                                                 uint32_t* out) {
  Run runs[kRuns];
  split(a, n, b, m, runs);
  WriteSink<kRuns> sink;
  sink.part[0] = out;
  for (std::size_t s = 1; s < kRuns; ++s) sink.part[s] = sink.part[s - 1] + runs[s - 1].room();
  merge_runs<Compare>(runs, sink);
  return sink.close_up();
}

// offset + x or offset - x in each lane.
template <int kSign>
[[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] inline __m512i map_lanes(__m512i offset,
                                                                                     __m512i x) {
  if constexpr (kSign > 0) return _mm512_add_epi32(offset, x);
  return _mm512_sub_epi32(offset, x);
}

// out[i] = offset + kSign * in[i], 16 lanes a step, the last step masked.
template <int kSign>
[[gnu::target(FREECELLS_MERGE_TARGET)]] void vector_map(const uint32_t* in, std::size_t n,
                                                        uint32_t offset, uint32_t* out) {
  const __m512i by = _mm512_set1_epi32(static_cast<int>(offset));
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    _mm512_storeu_si512(out + i, map_lanes<kSign>(by, _mm512_loadu_si512(in + i)));
  }
  if (i < n) {
    const auto rest = static_cast<__mmask16>((1u << (n - i)) - 1);
    _mm512_mask_storeu_epi32(out + i, rest,
                             map_lanes<kSign>(by, _mm512_maskz_loadu_epi32(rest, in + i)));
  }
}

#undef FREECELLS_MERGE_TARGET

}  // namespace
#endif

bool available(Copy copy) {
  if (copy == Copy::portable) return true;
#ifdef FREECELLS_VECTOR_MERGES
  __builtin_cpu_init();
  const bool conflicts = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") &&
                         __builtin_cpu_supports("avx512vl");
  if (copy == Copy::conflict_detection) return conflicts;
  return conflicts && __builtin_cpu_supports("avx512vp2intersect");
#else
  return false;
#endif
}

Copy fastest_available() {
  for (const Copy copy : {Copy::pair_intersection, Copy::conflict_detection}) {
    if (available(copy)) return copy;
  }
  return Copy::portable;
}

int64_t count(Copy copy, const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m) {
#ifdef FREECELLS_VECTOR_MERGES
  if (copy == Copy::pair_intersection) return vector_count<PairIntersection>(a, n, b, m);
  if (copy == Copy::conflict_detection) return vector_count<ConflictDetection>(a, n, b, m);
#endif
  (void)copy;
  return portable_count(a, n, b, m);
}

std::size_t write(Copy copy, const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m,
                  uint32_t* out) {
#ifdef FREECELLS_VECTOR_MERGES
  if (copy == Copy::pair_intersection) return vector_write<PairIntersection>(a, n, b, m, out);
  if (copy == Copy::conflict_detection) return vector_write<ConflictDetection>(a, n, b, m, out);
#endif
  (void)copy;
  return portable_write(a, n, b, m, out);
}

}  // namespace sorted_merge

void add_to_each(const uint32_t* in, std::size_t n, uint32_t offset, uint32_t* out) {
#ifdef FREECELLS_VECTOR_MERGES
  static const bool vector = sorted_merge::fastest_available() != sorted_merge::Copy::portable;
  if (vector) return sorted_merge::vector_map<1>(in, n, offset, out);
#endif
  for (std::size_t i = 0; i < n; ++i) out[i] = in[i] + offset;
}

void subtract_each_from(uint32_t base, const uint32_t* in, std::size_t n, uint32_t* out) {
#ifdef FREECELLS_VECTOR_MERGES
  static const bool vector = sorted_merge::fastest_available() != sorted_merge::Copy::portable;
  if (vector) return sorted_merge::vector_map<-1>(in, n, base, out);
#endif
  for (std::size_t i = 0; i < n; ++i) out[i] = base - in[i];
}

int64_t count_shared(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m) {
  static const sorted_merge::Copy copy = sorted_merge::fastest_available();
  return sorted_merge::count(copy, a, n, b, m);
}

std::size_t write_shared(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m,
                         uint32_t* out) {
  static const sorted_merge::Copy copy = sorted_merge::fastest_available();
  return sorted_merge::write(copy, a, n, b, m, out);
}

}  // namespace freecells
