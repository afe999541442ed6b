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

// The merges compare a's stored values plus `delta` with b's stored values: both lists cut
// to a common range of values, in which a + delta is a's value less b's offset.
struct Merge {
  const uint32_t* a;
  std::size_t n;
  const uint32_t* b;
  std::size_t m;
  uint32_t delta;
};

// What the merges find: block(a's block, lanes of it that b has) and one(a's stored value,
// whether b has it). A Sink only counts; a KeepingSink also asks keep about each shared
// value, as a's own value (stored + a's offset). Counting alone stays branch-free: on boards
// of 10^6 per side a block of 16 shares a value about as often as not, and a branch on it
// made the merges 3x slower there.
struct Sink {
  static constexpr bool kKeeps = false;
  void block(const uint32_t*, unsigned lanes) { shared.count += std::popcount(lanes); }
  void one(uint32_t, bool same) { shared.count += same; }
  SharedValues shared;
};

struct KeepingSink {
  static constexpr bool kKeeps = true;
  void block(const uint32_t* a_block, unsigned lanes) {
    shared.count += std::popcount(lanes);
    for (; lanes != 0; lanes &= lanes - 1) {
      shared.kept += keep(context, a_block[std::countr_zero(lanes)] + a_offset);
    }
  }
  void one(uint32_t stored, bool same) {
    shared.count += same;
    if (same) shared.kept += keep(context, stored + a_offset);
  }
  KeepValue keep;
  const void* context;
  uint32_t a_offset;
  SharedValues shared;
};

// One value a step, branch-free but for what the sink keeps: each step moves past the
// smaller value, or past both when they agree.
template <class AnySink>
[[gnu::always_inline]] inline void merge_values(const uint32_t* a, const uint32_t* a_end,
                                                const uint32_t* b, const uint32_t* b_end,
                                                uint32_t delta, AnySink& sink) {
  while (a != a_end && b != b_end) {
    const uint32_t x = *a + delta, y = *b;
    sink.one(*a, x == y);
    a += x <= y;
    b += y <= x;
  }
}

template <class AnySink>
void portable_merge(const Merge& merge, AnySink& sink) {
  merge_values(merge.a, merge.a + merge.n, merge.b, merge.b + merge.m, merge.delta, sink);
}

}  // namespace

#ifdef FREECELLS_VECTOR_MERGES
namespace {

// The vector merges compare a block of a with a block of b, then move past the block whose
// last value is smaller (both when the last values agree). Every pair of blocks that could
// hold a shared value meets once, and the blocks met are never met again, so each shared
// value is found once. Once a list has less than a block left, the blocks are cut short at
// the lists' ends, their lanes past the end padded with the block's last value, which b's
// lanes may repeat harmlessly and a's are masked off.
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
};

void split(const Merge& merge, Run (&runs)[kRuns]) {
  const uint32_t *a = merge.a, *b = merge.b;
  const std::size_t n = merge.n, m = merge.m;
  if (n < kRuns * 256) {  // too short to pay for the cuts: one run, the others empty
    runs[0] = {a, a + n, b, b + m};
    runs[1] = runs[2] = {a + n, a + n, b + m, b + m};
    return;
  }
  const uint32_t* b_from = b;
  for (std::size_t s = 0; s < kRuns; ++s) {
    const std::size_t a_from = n * s / kRuns, a_to = n * (s + 1) / kRuns;
    // b's values below a[a_to]'s go with this run: a value shared lies in one run of each.
    const uint32_t* b_to =
        a_to < n ? std::lower_bound(b_from, b + m, a[a_to] + merge.delta) : b + m;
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
  using Vector = __m512i;
  [[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] static Vector load(
      const uint32_t* x) {
    return _mm512_loadu_si512(x);
  }
  // n values, 1 <= n <= 16, the lanes past them holding the last value.
  [[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] static Vector load(const uint32_t* x,
                                                                                 std::size_t n) {
    return _mm512_mask_loadu_epi32(_mm512_set1_epi32(static_cast<int>(x[n - 1])),
                                   static_cast<__mmask16>((1u << n) - 1), x);
  }
  [[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] static Vector add(Vector x,
                                                                                uint32_t delta) {
    return _mm512_add_epi32(x, _mm512_set1_epi32(static_cast<int>(delta)));
  }
  [[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] static unsigned lanes(Vector a,
                                                                                    Vector b) {
    unsigned lanes;
    asm("vp2intersectd %2, %1, %%k2\n\tkmovw %%k2, %0" : "=r"(lanes) : "v"(a), "v"(b) : "k2", "k3");
    return lanes;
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
  using Vector = __m256i;
  [[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] static Vector load(
      const uint32_t* x) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
  }
  // n values, 1 <= n <= 8, the lanes past them holding the last value.
  [[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] static Vector load(const uint32_t* x,
                                                                                 std::size_t n) {
    return _mm256_mask_loadu_epi32(_mm256_set1_epi32(static_cast<int>(x[n - 1])),
                                   static_cast<__mmask8>((1u << n) - 1), x);
  }
  [[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] static Vector add(Vector x,
                                                                                uint32_t delta) {
    return _mm256_add_epi32(x, _mm256_set1_epi32(static_cast<int>(delta)));
  }
  [[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] static unsigned lanes(Vector a,
                                                                                    Vector b) {
    const __m512i both = _mm512_inserti64x4(_mm512_castsi256_si512(b), a, 1);
    const __m512i equal_before = _mm512_conflict_epi32(both);
    return static_cast<unsigned>(_mm512_test_epi32_mask(equal_before, equal_before)) >> 8;
  }
};
#pragma GCC diagnostic pop

// A step over whole blocks.
template <class Compare, class AnySink>
[[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] inline void block_step(Run& run,
                                                                                   uint32_t delta,
                                                                                   AnySink& sink) {
  constexpr std::size_t kBlock = Compare::kBlock;
  const unsigned lanes =
      Compare::lanes(Compare::add(Compare::load(run.a), delta), Compare::load(run.b));
  if (!AnySink::kKeeps || lanes != 0) sink.block(run.a, lanes);
  const int64_t last_a_minus_b =
      int64_t{static_cast<uint32_t>(run.a[kBlock - 1] + delta)} - int64_t{run.b[kBlock - 1]};
  run.a += past_block<kBlock>(last_a_minus_b);
  run.b += past_block<kBlock>(-last_a_minus_b);
}

// The rest of a run, over blocks cut short at the lists' ends.
template <class Compare, class AnySink>
[[gnu::target(FREECELLS_MERGE_TARGET), gnu::always_inline]] inline void finish(Run& run,
                                                                               uint32_t delta,
                                                                               AnySink& sink) {
  constexpr std::size_t kBlock = Compare::kBlock;
  while (run.a != run.a_end && run.b != run.b_end) {
    const std::size_t na = std::min(kBlock, static_cast<std::size_t>(run.a_end - run.a));
    const std::size_t nb = std::min(kBlock, static_cast<std::size_t>(run.b_end - run.b));
    const unsigned lanes =
        Compare::lanes(Compare::add(Compare::load(run.a, na), delta), Compare::load(run.b, nb)) &
        ((1u << na) - 1);
    sink.block(run.a, lanes);
    const int64_t last_a_minus_b =
        int64_t{static_cast<uint32_t>(run.a[na - 1] + delta)} - int64_t{run.b[nb - 1]};
    if (last_a_minus_b <= 0) run.a += na;
    if (last_a_minus_b >= 0) run.b += nb;
  }
}

template <class Compare, class AnySink>
[[gnu::target(FREECELLS_MERGE_TARGET)]] void vector_merge(const Merge& merge, AnySink& sink) {
  static_assert(kRuns == 3);
  constexpr std::size_t kBlock = Compare::kBlock;
  Run runs[kRuns];
  split(merge, runs);
  const uint32_t delta = merge.delta;
  // Rounds of steps that need no bounds checks, while every run has blocks in both lists.
  for (;;) {
    const std::size_t steps = std::min(
        {runs[0].sure_steps(kBlock), runs[1].sure_steps(kBlock), runs[2].sure_steps(kBlock)});
    if (steps == 0) break;
    for (std::size_t k = 0; k < steps; ++k) {
      block_step<Compare>(runs[0], delta, sink);
      block_step<Compare>(runs[1], delta, sink);
      block_step<Compare>(runs[2], delta, sink);
    }
  }
  for (Run& run : runs) {
    for (std::size_t steps; (steps = run.sure_steps(kBlock)) != 0;) {
      for (std::size_t k = 0; k < steps; ++k) block_step<Compare>(run, delta, sink);
    }
    finish<Compare>(run, delta, sink);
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

namespace {

// Cuts a list to its values in [lo, hi], for lo and hi between its first and last values
// (where stored values and values rise together, so lo - offset is where lo would be stored).
void cut(ShiftedList& list, uint32_t lo, uint32_t hi) {
  const uint32_t* first = list.stored;
  const uint32_t* last = list.stored + list.size;
  if (*first + list.offset < lo) first = std::lower_bound(first, last, lo - list.offset);
  if (last[-1] + list.offset > hi) last = std::upper_bound(first, last, hi - list.offset);
  list = {first, static_cast<std::size_t>(last - first), list.offset};
}

template <class AnySink>
void merge_with(Copy copy, const Merge& merge, AnySink& sink) {
#ifdef FREECELLS_VECTOR_MERGES
  if (copy == Copy::pair_intersection) return vector_merge<PairIntersection>(merge, sink);
  if (copy == Copy::conflict_detection) return vector_merge<ConflictDetection>(merge, sink);
#endif
  (void)copy;
  portable_merge(merge, sink);
}

}  // namespace

SharedValues count(Copy copy, ShiftedList a, ShiftedList b, KeepValue keep, const void* context) {
  if (a.size == 0 || b.size == 0) return {};
  const uint32_t lo = std::max(a.stored[0] + a.offset, b.stored[0] + b.offset);
  const uint32_t hi = std::min(a.stored[a.size - 1] + a.offset, b.stored[b.size - 1] + b.offset);
  if (lo > hi) return {};
  cut(a, lo, hi);
  cut(b, lo, hi);
  const Merge merge{a.stored, a.size, b.stored, b.size, a.offset - b.offset};
  if (keep == nullptr) {
    Sink sink;
    merge_with(copy, merge, sink);
    return sink.shared;
  }
  KeepingSink sink{keep, context, a.offset, {}};
  merge_with(copy, merge, sink);
  return sink.shared;
}

}  // namespace sorted_merge

SharedValues count_shared(ShiftedList a, ShiftedList b, KeepValue keep, const void* context) {
  static const sorted_merge::Copy copy = sorted_merge::fastest_available();
  return sorted_merge::count(copy, a, b, keep, context);
}

}  // namespace freecells
