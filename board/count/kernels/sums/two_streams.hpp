// The passes of the vector copies of the sums of ranks and of window counts
// (rank_sums_avx512.cpp, rank_sums_avx2.cpp): the bounds in two streams of blocks of up to 16,
// their blocks taken in turn, each block's members compared in chunks until a chunk reaches the
// block's end, and for the window counts the walk on to the next block's start. Cost O(bounds +
// the members the blocks pass). The including file
// defines FREECELLS_COPY_TARGET first, its own instruction sets (rank_sums_copies.hpp); every
// function here is compiled for exactly those, in an anonymous namespace, so no copy's code is
// shared with another's.
//
// Tested through its copies: tests/rank_sums_test.cpp against a count bound by bound.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/count/kernels/sums/rank_sums.hpp"

namespace freecells::rank_sums {
namespace {

// The bounds go in blocks of up to 16, from the smallest. `below` is the rank of the block's
// smallest bound, so every member before it lies below every bound of the block; each member
// from there is compared with the whole block by `count_member` (counts = count_member(counts,
// member): its lanes' counts, zero at first), in unrolled chunks of kChunk, until a chunk ends
// at or past `end` (the members from there on add nothing to the block). `end` is 32 bits wide
// for the ranks (the largest bound) and 64 for the windows (the largest bound plus the width,
// up to 2^32), so that the ranks' compares stay 32-bit. (The chunk loop's exit is mispredicted
// once a block whatever the chunk, and longer chunks compare more members past the block's
// end; which length wins depends on the processor, and rank_sums.cpp's table has both.)
template <std::size_t kChunk, class Counts, class End, class CountMember>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline Counts block_counts(
    const uint32_t* members, std::size_t size, std::size_t next, End end,
    const CountMember& count_member) {
  Counts counts{};
  for (; next + kChunk <= size; next += kChunk) {
#pragma GCC unroll 16
    for (std::size_t i = 0; i < kChunk; ++i) counts = count_member(counts, members[next + i]);
    if (members[next + kChunk - 1] >= end) break;
  }
  if (next + kChunk > size) {
    for (; next < size && members[next] < end; ++next) counts = count_member(counts, members[next]);
  }
  return counts;
}

// The bounds of one stream, [first, h), taken from the top (the smallest bound first);
// `below` is the rank of its next block's smallest bound.
struct Stream {
  const uint32_t* h;
  const uint32_t* first;
  std::size_t below;
  bool done() const { return h == first; }
};

// For the window counts: moves s.below on from the rank of the block just passed to the rank of
// `next_smallest`, the smallest bound of the stream's next block. 32 members a step, with
// below_in_32(at) the lanes of the 32 members at `at` that lie below it (a prefix of them, as the
// members ascend, so a step that finds fewer than 32 ends the walk); the last few one at a time.
// The masks of a step's 32 are joined without a test between them: a walk of one step or two
// were equally likely, and a test between its halves mispredicted half the time.
template <class BelowIn32>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline void move_to_rank(
    Stream& s, const uint32_t* members, std::size_t size, uint32_t next_smallest,
    const BelowIn32& below_in_32) {
  std::size_t at = s.below;
  for (; at + 32 <= size; at += 32) {
    const unsigned below = below_in_32(members + at);
    if (below != 0xffffffff) {
      s.below = at + static_cast<std::size_t>(__builtin_popcount(below));
      return;
    }
  }
  while (at < size && members[at] < next_smallest) ++at;
  s.below = at;
}

// The bounds [first, last) in two streams, the smaller bounds and the larger, each with its
// own start, their blocks taken in turn by pass.block(stream): a block's start waits on the
// block before it in its own stream only, so one stream's blocks run while the other's wait.
template <class Pass>
[[gnu::target(FREECELLS_COPY_TARGET), gnu::always_inline]] inline void in_two_streams(
    Pass& pass, Start start, const uint32_t* first, const uint32_t* last) {
  const uint32_t* middle = stream_middle(first, last);
  Stream low{last, middle, start.low};
  Stream high{middle, first, start.high};
  while (!low.done() && !high.done()) {
    pass.block(low);
    pass.block(high);
  }
  while (!low.done()) pass.block(low);
  while (!high.done()) pass.block(high);
}

}  // namespace
}  // namespace freecells::rank_sums
