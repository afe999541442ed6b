// The vector merge, for the copies in sorted_merge_*.cpp. The including file defines
// FREECELLS_COPY_TARGET, its own instruction sets (merge_copies.hpp), and every function here
// is compiled for exactly those; everything is in an anonymous namespace, so no copy's code
// is shared with another's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "board/count/kernels/merges/merge_copies.hpp"

namespace freecells::sorted_merge {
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
// side by side, so that each waits while the others run (four spill registers and gain
// nothing).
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

// A step over whole blocks.
template <class Compare, class AnySink>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline void block_step(Run& run,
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
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline void finish(Run& run,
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
[[gnu::target(FREECELLS_COPY_TARGET)]] void vector_merge(const Merge& merge, AnySink& sink) {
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

}  // namespace
}  // namespace freecells::sorted_merge
