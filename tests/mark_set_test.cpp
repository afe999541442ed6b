// MarkSet against std::set through resets across the bitset, hash and converted forms.
#include "board/sets/mark_set.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace freecells {
namespace {

TEST(MarkSet, BehavesAsASetAcrossResetsAndForms) {
  std::mt19937 rng(7);
  MarkSet set;
  // Small universes are bitsets; 2^20 starts hashed and turns dense as it fills;
  // 2^31 + 1 is the largest universe (residues mod W + 1 for W = 2^31 - 1). A few members
  // leave the smallest hash table in use, which the next hashed set must not see.
  const struct {
    uint32_t universe;
    int inserts;
  } rounds[] = {{1, 10},      {64, 100},         {65536, 3000},          {1u << 20, 40000},
                {2000, 3000}, {1u << 20, 5},     {(1u << 31) + 1, 3000}, {(1u << 31) + 1, 6},
                {3, 0},       {1u << 20, 40000}, {(1u << 31) + 1, 3000}};
  for (const auto [universe, inserts] : rounds) {
    set.reset(universe);
    std::set<uint32_t> expected;
    const uint32_t span = std::min<uint32_t>(universe, 1u << 16);
    for (int i = 0; i < inserts; ++i) {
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

}  // namespace
}  // namespace freecells
