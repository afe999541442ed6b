// The sparse count's building blocks against direct enumeration, over every small modulus.
#include "board/count/ways/residue_counts.hpp"

#include <gtest/gtest.h>

#include <random>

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

}  // namespace
}  // namespace freecells
