// The vector merge, for the copies in sorted_merge_*.cpp. The including file defines
// FREECELLS_COPY_TARGET, its own instruction sets (merge_copies.hpp), and every function here
// is compiled for exactly those; everything is in an anonymous namespace, so no copy's code
// is shared with another's.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "board/count/kernels/merges/merge_copies.hpp"

namespace freecells::sorted_merge {
namespace {

// The vector merges compare a block of a with a block of b, then move past the block whose
// last value is smaller (both when the last values agree); b's blocks are as long as a's
// unless the copy sets their own length (kBlockB). Every pair of blocks that could hold a
// shared value meets once, and the blocks met are never met again, so each shared
// value is found once. Once a list has less than a block left, the blocks are cut short at
// the lists' ends, their lanes past the end padded with the block's last value, which b's
// lanes may repeat harmlessly and a's are masked off.
//
// A copy's Compare gives its block (kBlock, load, add) and lanes(a, b), the lanes of a
// that b has as a mask; load(x, n) reads a block of a or of b cut short to n values. A copy
// whose compares end in vectors may do with less than the mask: any(a, b), whether a and b
// share a value, which a keeping sink asks before it asks for the lanes; and Tally, a count
// kept in vector lanes, with tally(Tally&, a, b) and total(Tally), for a sink that only
// counts.
//
// A block step waits on the load of the last values it compares, so a lone merge runs at the
// speed of that chain. kRuns merges over disjoint ranges of values, cut at a's kRuns-ths, run
// side by side, so that each waits while the others run: three unless the copy sets its own
// (kRuns), as many as keep its pipes busy where measured (each copy's file says how many).
template <class Compare>
constexpr std::size_t kRuns = [] {
  if constexpr (requires { Compare::kRuns; }) {
    return Compare::kRuns;
  } else {
    return std::size_t{3};
  }
}();

template <class Compare>
constexpr std::size_t kBlockB = [] {
  if constexpr (requires { Compare::kBlockB; }) {
    return Compare::kBlockB;
  } else {
    return Compare::kBlock;
  }
}();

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
  std::size_t sure_steps(std::size_t block, std::size_t block_b) const {
    return std::min(static_cast<std::size_t>(a_end - a) / block,
                    static_cast<std::size_t>(b_end - b) / block_b);
  }
};

template <class Compare>
std::size_t sure_steps(const Run& run) {
  if constexpr (kBlockB<Compare> == Compare::kBlock) {
    return run.sure_steps(Compare::kBlock);
  } else {
    return run.sure_steps(Compare::kBlock, kBlockB<Compare>);
  }
}

template <std::size_t kCount>
void split(const Merge& merge, Run (&runs)[kCount]) {
  const uint32_t *a = merge.a, *b = merge.b;
  const std::size_t n = merge.n, m = merge.m;
  if (n < kCount * 256) {  // too short to pay for the cuts: one run, the others empty
    runs[0] = {a, a + n, b, b + m};
    for (std::size_t s = 1; s < kCount; ++s) runs[s] = {a + n, a + n, b + m, b + m};
    return;
  }
  const uint32_t* b_from = b;
  for (std::size_t s = 0; s < kCount; ++s) {
    const std::size_t a_from = n * s / kCount, a_to = n * (s + 1) / kCount;
    // b's values below a[a_to]'s go with this run: a value shared lies in one run of each.
    const uint32_t* b_to =
        a_to < n ? std::lower_bound(b_from, b + m, a[a_to] + merge.delta) : b + m;
    runs[s] = {a + a_from, a + a_to, b_from, b_to};
    b_from = b_to;
  }
}

// The count of a merge that only counts: the copy's Tally, else the lanes' popcounts.
struct MaskTally {
  int64_t count = 0;
};
template <class Compare>
struct TallyOf {
  using Type = MaskTally;
};
template <class Compare>
requires requires { typename Compare::Tally; }
struct TallyOf<Compare> {
  using Type = typename Compare::Tally;
};
template <class Compare>
using Tally = typename TallyOf<Compare>::Type;

// Moves past the block whose last value is smaller, both when they agree: one compare and
// two conditional moves, unsigned (below or equal, above or equal), as the values span all
// 32 bits. Written in assembly: GCC turns every branch-free form of the two choices into
// branches (it sees that they share a compare), or into ten instructions, and a branch on the
// random order of the values is mispredicted half the time.
template <std::size_t kBlock, std::size_t kBlockOfB>
[[gnu::always_inline]] inline void move_past(Run& run, uint32_t delta) {
  const uint32_t last_a = run.a[kBlock - 1] + delta;
  const uint32_t* const next_a = run.a + kBlock;
  const uint32_t* const next_b = run.b + kBlockOfB;
  asm("cmpl %[last_b], %[last_a]\n\t"
      "cmovbeq %[next_a], %[a]\n\t"
      "cmovaeq %[next_b], %[b]"
      : [a] "+r"(run.a), [b] "+r"(run.b)
      : [last_a] "r"(last_a), [last_b] "m"(run.b[kBlockOfB - 1]), [next_a] "r"(next_a),
        [next_b] "r"(next_b)
      : "cc");
}

// A whole block of b: as long as a's, or the copy's own length.
template <class Compare>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline auto load_b(const uint32_t* b) {
  if constexpr (kBlockB<Compare> == Compare::kBlock) {
    return Compare::load(b);
  } else {
    return Compare::load(b, kBlockB<Compare>);
  }
}

// A step over whole blocks. A keeping sink is called out of line ([[unlikely]], which moves
// the code and not the branch's prediction), so that the steps that find nothing run on.
template <class Compare, class AnySink>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline void block_step(
    Run& run, uint32_t delta, AnySink& sink, Tally<Compare>& tally) {
  constexpr std::size_t kBlock = Compare::kBlock;
  const auto a = Compare::add(Compare::load(run.a), delta);
  const auto b = load_b<Compare>(run.b);
  if constexpr (AnySink::kKeeps && requires { Compare::any(a, b); }) {
    if (Compare::any(a, b)) [[unlikely]] {
      sink.block(run.a, Compare::lanes(a, b));
    }
  } else if constexpr (AnySink::kKeeps) {
    if (const unsigned lanes = Compare::lanes(a, b); lanes != 0) [[unlikely]] {
      sink.block(run.a, lanes);
    }
  } else if constexpr (requires { typename Compare::Tally; }) {
    Compare::tally(tally, a, b);
  } else {
    tally.count += std::popcount(Compare::lanes(a, b));
  }
  move_past<kBlock, kBlockB<Compare>>(run, delta);
}

// The rest of a run, over blocks cut short at the lists' ends.
template <class Compare, class AnySink>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline void finish(Run& run,
                                                                              uint32_t delta,
                                                                              AnySink& sink) {
  constexpr std::size_t kBlock = Compare::kBlock;
  while (run.a != run.a_end && run.b != run.b_end) {
    const std::size_t na = std::min(kBlock, static_cast<std::size_t>(run.a_end - run.a));
    const std::size_t nb = std::min(kBlockB<Compare>, static_cast<std::size_t>(run.b_end - run.b));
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

// Rounds of steps that need no bounds checks, one step of each run a round, while every run
// has blocks in both lists. The runs and tallies are copied in and out, each one named by a
// constant, so that GCC keeps them in registers.
template <class Compare, class AnySink, std::size_t... s>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline void side_by_side(
    Run (&runs)[sizeof...(s)], uint32_t delta, AnySink& sink,
    Tally<Compare> (&tallies)[sizeof...(s)], std::index_sequence<s...>) {
  Run local[] = {runs[s]...};
  Tally<Compare> tally[] = {tallies[s]...};
  for (;;) {
    const std::size_t steps = std::min({sure_steps<Compare>(local[s])...});
    if (steps == 0) break;
    for (std::size_t k = 0; k < steps; ++k) {
      (block_step<Compare>(local[s], delta, sink, tally[s]), ...);
    }
  }
  ((runs[s] = local[s]), ...);
  ((tallies[s] = tally[s]), ...);
}

template <class Compare, class AnySink>
[[gnu::target(FREECELLS_COPY_TARGET)]] void vector_merge(const Merge& merge, AnySink& sink) {
  constexpr std::size_t kCount = kRuns<Compare>;
  Run runs[kCount];
  split(merge, runs);
  const uint32_t delta = merge.delta;
  Tally<Compare> tallies[kCount] = {};
  side_by_side<Compare>(runs, delta, sink, tallies, std::make_index_sequence<kCount>());
  for (std::size_t s = 0; s < kCount; ++s) {
    Run& run = runs[s];
    for (std::size_t steps; (steps = sure_steps<Compare>(run)) != 0;) {
      for (std::size_t k = 0; k < steps; ++k) block_step<Compare>(run, delta, sink, tallies[s]);
    }
    finish<Compare>(run, delta, sink);
    if constexpr (!AnySink::kKeeps) {
      if constexpr (requires { typename Compare::Tally; }) {
        sink.shared.count += Compare::total(tallies[s]);
      } else {
        sink.shared.count += tallies[s].count;
      }
    }
  }
}

}  // namespace
}  // namespace freecells::sorted_merge
