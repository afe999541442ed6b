// The merge that the vector copies of the lap pairs share (lap_pairs_avx2.cpp,
// lap_pairs_vp2intersect.cpp): xs by blocks of kXBlock with as by blocks of 16, in three runs
// over thirds of xs side by side. A copy brings its Blocks, which compare a block of xs with a
// block of 16 as under every shift and keep the pairs found, and say whether the step's selects
// are written as masks (kSelectsAsMasks). The including file defines
// FREECELLS_COPY_TARGET first, holding its instruction sets; this is compiled for them, in its
// anonymous namespace. Cost O(n + m) block steps.
//
// The merge moves past the block of xs when its last value plus the widest shift is at most the
// last of the block of as, else past the block of as (both when equal), so every pair of
// blocks that could hold a pair meets, but one: a block of xs and the block of as retired just
// before it became the current one (an a just above the last x of the block before, which the
// widest shift reached). That block is compared when a block of xs arrives, if its last value
// reaches the block's first. No earlier block can: the last retired block's 16 distinct values
// end within the widest shift of the previous xs block's last, so its first lies below the new
// block's first while the shift is under 16 (kMostLapShifts = 8: 14). The argument needs the
// blocks of as to be 16 long, not the blocks of xs.
//
// Tested: tests/lap_pairs_test.cpp and fuzz/merge_fuzz.cpp, through every copy the processor
// has.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "board/count/kernels/merges/lap_pairs.hpp"

namespace freecells::lap_pairs {
namespace {

static_assert(2 * (kMostLapShifts - 1) < 16);

// What the lanes of a short block of xs hold past its end: no a lies 0..14 above it.
constexpr uint32_t kXPad = 0xC0000000;
// The block the merge starts with as "retired": all pad, so the first arrival's compare finds
// nothing.
alignas(64) constexpr uint32_t kNothingRetired[16] = {
    kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue,
    kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue,
    kLapPadValue, kLapPadValue, kLapPadValue, kLapPadValue};

struct LapRun {
  const uint32_t* x;
  const uint32_t* x_end;
  const uint32_t* a;
  const uint32_t* retired;  // the last block of as moved past
};

// One block step; kWhole where run.x has a whole block of kXBlock left. Blocks::compare<kWhole>
// (x, n, as) takes the n xs at x (stored values: the values less delta) against the 16 as at as.
template <std::size_t kXBlock, bool kWhole, class Blocks>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline void lap_step(LapRun& run,
                                                                                Blocks& blocks,
                                                                                uint32_t delta,
                                                                                int64_t reach) {
  const std::size_t n =
      kWhole ? kXBlock
             : std::min<std::size_t>(kXBlock, static_cast<std::size_t>(run.x_end - run.x));
  blocks.template compare<kWhole>(run.x, n, run.a);
  const int64_t last_x = static_cast<uint32_t>(run.x[n - 1] + delta);
  const int64_t ahead = last_x + reach - int64_t{run.a[15]};
  // Moves written as sign masks: the values' random order would mispredict branches.
  const std::size_t x_moves = static_cast<std::size_t>(((ahead - 1) >> 63) & int64_t(n));
  const std::size_t a_moves = static_cast<std::size_t>(((-ahead - 1) >> 63) & 16);
  run.x += x_moves;
  if constexpr (Blocks::kSelectsAsMasks) {
    // The selects written as masks too, where the copy measured faster so: GCC would branch on
    // them (at random, where the step's moves are), and the one branch left is seldom taken.
    const uintptr_t a_mask = -static_cast<uintptr_t>(a_moves != 0);
    const auto retired = reinterpret_cast<uintptr_t>(run.retired);
    run.retired = reinterpret_cast<const uint32_t*>(
        retired ^ ((retired ^ reinterpret_cast<uintptr_t>(run.a)) & a_mask));
  } else {
    run.retired = a_moves != 0 ? run.a : run.retired;
  }
  run.a += a_moves;
  // A block of xs arrived: the retired block may reach its first value. Without branches, its
  // first x is compared with a probe past every member where the xs did not move or have ended
  // (the x then read is the block's last, which the run has).
  bool arrived;
  if constexpr (Blocks::kSelectsAsMasks) {
    const int64_t more = -static_cast<int64_t>(run.x != run.x_end);
    const int64_t moved = -static_cast<int64_t>(x_moves != 0);
    const uint32_t first_x = run.x[-1 - more] + delta;
    const int64_t probe = int64_t{first_x} + (~(more & moved) & (int64_t{1} << 40));
    arrived = int64_t{run.retired[15]} - probe >= 0;
  } else {
    arrived = x_moves != 0 && run.x != run.x_end &&
              run.retired[15] >= static_cast<uint32_t>(run.x[0] + delta);
  }
  if (arrived) {
    const std::size_t left = static_cast<std::size_t>(run.x_end - run.x);
    if (left >= kXBlock) {
      blocks.template compare<true>(run.x, kXBlock, run.retired);
    } else {
      blocks.template compare<false>(run.x, left, run.retired);
    }
  }
}

// The pairs of xs with as by three runs over thirds of xs side by side, as the merges do
// (vector_merge.hpp): a lone run waits on each step's loads. Each run takes as from its first x
// on; the runs' ranges of as may overlap, as a pair belongs to the run of its x. Lists shorter
// than 16 blocks of xs a run go as one run.
template <std::size_t kXBlock, class Blocks>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline void merge_lap_runs(
    ShiftedList xs, std::span<const uint32_t> as, int64_t reach, Blocks& blocks) {
  constexpr std::size_t kRuns = 3;
  const uint32_t delta = xs.offset;
  const std::size_t n = xs.size, parts = n < kRuns * 16 * kXBlock ? 1 : kRuns;
  LapRun runs[kRuns];
  const uint32_t* a_from = as.data();
  for (std::size_t s = 0; s < kRuns; ++s) {
    const std::size_t from = std::min(n, n * s / parts), to = std::min(n, n * (s + 1) / parts);
    if (from < to) {
      a_from = std::lower_bound(a_from, as.data() + as.size(), xs.stored[from] + delta);
    }
    runs[s] = {xs.stored + from, xs.stored + to, a_from, kNothingRetired};
  }
  // Rounds of whole steps while every run has a whole block of xs left: a step moves past at
  // most one.
  for (;;) {
    std::size_t steps = SIZE_MAX;
    for (const LapRun& run : runs) {
      steps = std::min(steps, static_cast<std::size_t>(run.x_end - run.x) / kXBlock);
    }
    if (steps == 0) break;
    for (std::size_t k = 0; k < steps; ++k) {
      lap_step<kXBlock, true>(runs[0], blocks, delta, reach);
      lap_step<kXBlock, true>(runs[1], blocks, delta, reach);
      lap_step<kXBlock, true>(runs[2], blocks, delta, reach);
    }
  }
  for (LapRun& run : runs) {
    while (static_cast<std::size_t>(run.x_end - run.x) >= kXBlock) {
      lap_step<kXBlock, true>(run, blocks, delta, reach);
    }
    while (run.x != run.x_end) lap_step<kXBlock, false>(run, blocks, delta, reach);
  }
}

}  // namespace
}  // namespace freecells::lap_pairs
