// The sparse count's building blocks against direct enumeration, over every small modulus.
#include "board/count/ways/residue_counts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "board/count/kernels/sums/rank_index.hpp"

namespace freecells {
namespace {

// Every modulus 2..12 (odd and even), random residue sets, every start and walk length up to
// three periods, walks counted both by tables and by binary searches; runs of consecutive
// residues checked against a direct count as well.
TEST(ResidueCounts, WindowsAndWalksMatchDirectCounts) {
  std::mt19937 rng(3);
  MarkSet set;
  StepTwoWalks walks, searched_walks;
  std::vector<uint32_t> sorted;
  for (int64_t q = 2; q <= 12; ++q) {
    for (int trial = 0; trial < 20; ++trial) {
      set.reset(static_cast<uint32_t>(q));
      for (int64_t r = 0; r < q; ++r) {
        if (rng() % 3 == 0) set.insert(static_cast<uint32_t>(r));
      }
      set.sorted(sorted);
      walks.build(set, q, 0);
      searched_walks.build(set, q, 0, false);
      for (int64_t s0 = 0; s0 < q; ++s0) {
        for (int64_t length = 0; length <= 3 * q; ++length) {
          int64_t direct = 0;
          for (int64_t j = 0; j < length; ++j)
            direct += set.contains(static_cast<uint32_t>((s0 + 2 * j) % q));
          ASSERT_EQ(walks.count(s0, length), direct)
              << "q " << q << " s0 " << s0 << " length " << length;
          ASSERT_EQ(searched_walks.count(s0, length), direct)
              << "q " << q << " s0 " << s0 << " length " << length << " (searched)";
          direct = 0;
          for (int64_t j = 0; j < length; ++j)
            direct += set.contains(static_cast<uint32_t>((s0 + j) % q));
          ASSERT_EQ(count_along(sorted, q, s0, length), direct)
              << "q " << q << " start " << s0 << " length " << length;
        }
      }
    }
  }
}

// The index answers as the whole list's search at every bound next to a member and past both
// ends: buckets of one member, many (past those searched without a branch), none, and members
// at both ends of 32 bits.
TEST(ResidueCounts, RankIndexMatchesTheListsSearch) {
  std::mt19937 rng(5);
  std::vector<uint32_t> spread(1000);
  for (uint32_t& v : spread) v = static_cast<uint32_t>(rng());
  std::sort(spread.begin(), spread.end());
  std::vector<uint32_t> clustered;
  for (uint32_t v = 1000; v < 1040; ++v) clustered.push_back(v);
  clustered.push_back(4000000000u);
  const std::vector<std::vector<uint32_t>> lists = {
      {},
      {0},
      {7},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
      {3, 3, 3, 9},
      clustered,
      {0, 1, UINT32_MAX - 1, UINT32_MAX},
      spread};
  for (const std::vector<uint32_t>& list : lists) {
    RankIndex index;  // each its own, so that a read past its table is one past an allocation
    index.build(list);
    std::vector<int64_t> bounds = {-5, 0, int64_t{1} << 32, (int64_t{1} << 32) + 5};
    for (const uint32_t v : list) bounds.insert(bounds.end(), {int64_t{v} - 1, v, int64_t{v} + 1});
    for (const int64_t bound : bounds) {
      ASSERT_EQ(index.count_below(bound), count_below(list, bound))
          << list.size() << " members, bound " << bound;
    }
  }
}

}  // namespace
}  // namespace freecells
