// MarkSet against std::set through resets across the bitset, hash and converted forms, and
// the sorted array that a hash set on the largest universes turns into.
#include "board/sets/mark_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace freecells {
namespace {

TEST(MarkSet, BehavesAsASetAcrossResetsAndForms) {
  std::mt19937 rng(7);
  MarkSet set;
  // Small universes are bitsets; 2^20 starts hashed and turns dense as it fills;
  // 2^31 + 1 is the largest universe (residues mod W + 1 for W = 2^31 - 1). A few members
  // leave the smallest hash table in use, which the next hashed set must not see. The hint of
  // the members to come (expect) is exact, short (the table grows from it), far too long, past
  // the largest table, or on a universe that turns dense (at once, where the hinted table would
  // take half the bitset's room, however few members follow), and comes again halfway: the set
  // is the same whatever it says.
  const struct {
    uint32_t universe;
    int inserts;
    uint32_t hint = 0;
  } rounds[] = {{1, 10},
                {64, 100, 100},
                {65536, 3000},
                {1u << 20, 40000},
                {2000, 3000},
                {1u << 20, 5},
                {(1u << 31) + 1, 3000},
                {(1u << 31) + 1, 6},
                {3, 0},
                {1u << 20, 40000, 40000},
                {(1u << 31) + 1, 3000},
                {(1u << 31) + 1, 3000, 3000},
                {(1u << 31) + 1, 3000, 100},
                {(1u << 31) + 1, 50, 40000},
                {(1u << 31) + 1, 3000, 2000000000},
                {1u << 24, 3000, 200000}};
  for (const auto [universe, inserts, hint] : rounds) {
    set.reset(universe);
    set.expect(hint);
    std::set<uint32_t> expected;
    const uint32_t span = std::min<uint32_t>(universe, 1u << 16);
    for (int i = 0; i < inserts; ++i) {
      if (i == inserts / 2) set.expect(hint * 4);  // on a set that holds members: no effect
      const uint32_t v = universe - 1 - std::uniform_int_distribution<uint32_t>(0, span - 1)(rng);
      ASSERT_EQ(set.contains(v), !expected.insert(v).second) << universe << " " << v;
      set.insert(v);
      const uint32_t probe = std::uniform_int_distribution<uint32_t>(0, universe - 1)(rng);
      ASSERT_EQ(set.contains(probe), expected.count(probe) == 1) << universe << " " << probe;
    }
    ASSERT_EQ(set.size(), expected.size());
    std::vector<uint32_t> members;
    set.sorted(members);
    ASSERT_EQ(members, std::vector<uint32_t>(expected.begin(), expected.end()));
  }
}

// Past half a million members a hash set on a universe too large for a bitset becomes a
// sorted array that takes values unsorted and merges them in. Values repeat (each drawn from
// 700,000), so merges meet duplicates within what was appended and against what was merged;
// the set is read at several sizes, then reset into the other forms and back.
TEST(MarkSet, SortedArrayOfTheLargestUniversesKeepsEveryMemberOnce) {
  std::mt19937 rng(31);
  constexpr uint32_t kUniverse = (1u << 31) + 1;
  std::vector<uint32_t> pool(700'000);
  for (uint32_t& v : pool) v = std::uniform_int_distribution<uint32_t>(0, kUniverse - 1)(rng);
  MarkSet set;
  for (int round = 0; round < 2; ++round) {
    set.reset(kUniverse);
    std::vector<uint32_t> inserted;
    for (const int inserts : {300'000, 700'000, 1'000'000}) {
      while (inserted.size() < static_cast<std::size_t>(inserts)) {
        const uint32_t v =
            pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
        set.insert(v);
        inserted.push_back(v);
      }
      std::vector<uint32_t> expected = inserted;
      std::sort(expected.begin(), expected.end());
      expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
      set.settle();
      ASSERT_EQ(set.size(), expected.size()) << inserts;
      std::vector<uint32_t> scratch;
      const std::span<const uint32_t> ascending = set.ascending(scratch);
      ASSERT_TRUE(std::equal(ascending.begin(), ascending.end(), expected.begin(), expected.end()));
      for (int probe = 0; probe < 2000; ++probe) {
        const uint32_t v = probe % 2
                               ? pool[static_cast<std::size_t>(probe) * 97]
                               : std::uniform_int_distribution<uint32_t>(0, kUniverse - 1)(rng);
        ASSERT_EQ(set.contains(v), std::binary_search(expected.begin(), expected.end(), v)) << v;
      }
    }
    // The other forms afterwards start empty.
    for (const uint32_t universe : {100u, kUniverse}) {
      set.reset(universe);
      EXPECT_EQ(set.size(), 0u);
      set.insert(universe - 1);
      EXPECT_TRUE(set.contains(universe - 1));
      EXPECT_FALSE(set.contains(0));
      EXPECT_EQ(set.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace freecells
