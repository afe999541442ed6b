// The vector copies' instruction-set lists: every name in them is one the run-time check
// knows (a misspelt name would quietly keep a copy from ever running), and a list is had only
// when every name in it is. The choice of a copy: a preferred one where it is available, and
// never one the build leaves out, by its name or by its sets (the AVX2-only kind). Every
// table is read through the one list, board/copy_tables.hpp.
#include "board/cpu_features.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <set>
#include <string_view>
#include <vector>

#include "board/copy_tables.hpp"

namespace freecells {
namespace {

template <class Copy>
void expect_known_sets(std::span<const CopyRow<Copy>> table) {
  for (const CopyRow<Copy>& row : table) {
    for (std::string_view list = row.features; !list.empty();) {
      const std::size_t comma = list.find(',');
      EXPECT_TRUE(processor_feature_known(list.substr(0, comma))) << row.name << ": " << list;
      list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    }
  }
  EXPECT_STREQ(table.back().features, "");  // every table ends with a portable copy
}

TEST(CpuFeatures, EveryCopysListNamesOnlyKnownSets) {
#if FREECELLS_VECTOR_COPIES
  for_each_copy_table([](auto table) { expect_known_sets(table); });
#else
  GTEST_SKIP() << "the vector copies are for x86-64";
#endif
}

TEST(CpuFeatures, AListIsHadOnlyWhenEveryNameInItIs) {
  EXPECT_TRUE(processor_has(""));
  EXPECT_FALSE(processor_has("no-such-set"));
  EXPECT_FALSE(processor_has("popcnt,no-such-set"));
  EXPECT_FALSE(processor_has("no-such-set,popcnt"));
  EXPECT_EQ(processor_has("popcnt,avx512f"), processor_has("popcnt") && processor_has("avx512f"));
}

// A copy's name is unique among every table's, so that a list of names (left out by a build,
// preferred by a tool) means one copy each.
TEST(CpuFeatures, EveryCopysNameIsUnique) {
  std::set<std::string_view> names;
  const auto add = [&](auto table) {
    for (const auto& row : table) EXPECT_TRUE(names.insert(row.name).second) << row.name;
  };
  for_each_copy_table(add);
}

// A preferred copy runs in place of the fastest where the processor has it and the build
// keeps it; one it lacks, one left out, or a name of another table, leaves the fastest it keeps.
TEST(CpuFeatures, APreferredCopyIsChosenWhereAvailable) {
  using Entry = int;
  const CopyRow<Entry> table[] = {
      {1, "fast", "popcnt", 1}, {2, "lacking", "no-such-set", 1}, {3, "slow", "", 1}};
  const int fastest = processor_has("popcnt") ? 1 : 3;
  struct Case {
    std::string_view preferred;
    LeftOut left_out;
    int chosen;
  };
  const Case cases[] = {
      {"", {}, fastest},
      {"slow", {}, 3},
      {"other,slow", {}, 3},
      {"lacking", {}, fastest},
      {"other", {}, fastest},
      {"slo", {}, fastest},
      // A copy left out is never chosen, though a tool prefers it.
      {"fast", {"fast", ""}, 3},
      {"fast", {"", "popcnt"}, 3},
      {"fast", {"", "pop*"}, 3},
      {"", {"fast", ""}, 3},
      {"", {"", "*"}, 3},
      {"slow", {"slow", ""}, fastest},
      {"fast", {"slow", "avx512*"}, fastest},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        fastest_available(std::span<const CopyRow<Entry>>(table), c.preferred, c.left_out).entry,
        c.chosen)
        << "preferred '" << c.preferred << "', left out '" << c.left_out.copies << "' and sets '"
        << c.left_out.sets << "'";
  }
}

// A build's list of copies left out names whole copy names, comma-separated.
TEST(CpuFeatures, ALeftOutCopyIsNamedWhole) {
  EXPECT_TRUE(named_in("merge-avx2", "merge-avx2"));
  EXPECT_TRUE(named_in("merge-avx2", "merge-vp2intersect,merge-avx2"));
  EXPECT_TRUE(named_in("merge-vp2intersect", "merge-vp2intersect,merge-avx2"));
  EXPECT_FALSE(named_in("merge-avx", "merge-avx2"));
  EXPECT_FALSE(named_in("merge", "merge-vp2intersect"));
  EXPECT_FALSE(named_in("merge-avx2", ""));
}

// A copy is left out by its name, or by any set of its list that the build lacks: a whole name,
// or every name from a beginning ("avx512*"); a portable copy only by its name.
TEST(CpuFeatures, ACopyIsLeftOutByItsNameOrByASetOfItsList) {
  struct Case {
    std::string_view name, features;
    LeftOut left_out;
    bool left;
  };
  const Case cases[] = {
      {"merge-avx2", "avx2,popcnt", {"", kAvx2OnlyLacks}, false},
      {"merge-avx512f", "avx512f,popcnt", {"", kAvx2OnlyLacks}, true},
      {"laps-vp2intersect",
       "avx512f,avx512dq,avx512vp2intersect,popcnt",
       {"", kAvx2OnlyLacks},
       true},
      {"x", "popcnt,avx512vpopcntdq", {"", "avx512*"}, true},  // a set past the first
      {"x", "avx512f", {"", "avx512"}, false},                 // a whole name is whole
      {"x", "avx512f", {"", "avx2,avx512f"}, true},
      {"x", "avx2", {"", "avx2*"}, true},
      {"x", "avx", {"", "avx2*"}, false},
      {"x", "popcnt", {"", "avx*"}, false},
      {"x", "popcnt", {"", ""}, false},
      {"merge-portable", "", {"", "*"}, false},
      {"merge-portable", "", {"merge-portable", ""}, true},
      {"merge-avx2", "avx2,popcnt", {"merge-vp2intersect,merge-avx2", ""}, true},
      {"merge-avx", "avx2", {"merge-avx2", "avx512*"}, false},
      {"", "", {"", ""}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(leaves_out(c.left_out, c.name, c.features), c.left)
        << c.name << " (" << c.features << ") against '" << c.left_out.copies << "' and sets '"
        << c.left_out.sets << "'";
  }
  EXPECT_FALSE(leaves_out(left_out_of_this_build(), "", ""));
}

// The AVX2-only kind (-DFREECELLS_AVX2_ONLY=ON) leaves out every copy whose list names an
// AVX-512 set and no other, in every table; where the processor has AVX2, its merges are the
// AVX2 copy.
TEST(CpuFeatures, TheAvx2OnlyKindLeavesOutExactlyTheAvx512Copies) {
  const LeftOut avx2_only{"", kAvx2OnlyLacks};
  for_each_copy_table([&](auto table) {
    for (const auto& row : table) {
      const bool avx512 = std::string_view(row.features).find("avx512") != std::string_view::npos;
      EXPECT_EQ(leaves_out(avx2_only, row.name, row.features), avx512) << row.name;
    }
    EXPECT_FALSE(leaves_out(avx2_only, table.back().name, table.back().features));
  });
  if (processor_has("avx2,popcnt")) {
    EXPECT_STREQ(fastest_available(sorted_merge::copies(), "", avx2_only).name, "merge-avx2");
  }
}

TEST(BitCount, EveryCopyCountsLikeStdPopcount) {
  std::mt19937_64 rng(5);
  std::vector<uint64_t> words = {0, ~uint64_t{0}, 1, uint64_t{1} << 63, 0x8000000000000001u};
  for (int i = 0; i < 200; ++i) words.push_back(rng() & rng());
  int64_t expected = 0;
  for (const uint64_t word : words) {
    EXPECT_EQ(popcount_word(word), std::popcount(word)) << word;
    expected += std::popcount(word);
  }
  EXPECT_EQ(count_bits(words.data(), words.size()), expected);
  for (const CopyRow<bit_count::Entry>& copy : bit_count::copies()) {
    if (available(copy)) {
      EXPECT_EQ(copy.entry(words.data(), words.size()), expected) << copy.name;
    }
  }
}

}  // namespace
}  // namespace freecells
