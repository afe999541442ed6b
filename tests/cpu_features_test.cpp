// The vector copies' instruction-set lists: every name in them is one the run-time check
// knows (a misspelt name would quietly keep a copy from ever running), and a list is had only
// when every name in it is.
#include "board/cpu_features.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <set>
#include <string_view>
#include <vector>

#include "board/bit_count.hpp"
#include "board/count/kernels/merges/lap_pairs.hpp"
#include "board/count/kernels/merges/sorted_merge.hpp"
#include "board/count/kernels/sums/rank_sums.hpp"
#include "board/count/kernels/sums/word_loops.hpp"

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
  expect_known_sets(word_loops::copies());
  expect_known_sets(sorted_merge::copies());
  expect_known_sets(bit_count::copies());
  expect_known_sets(rank_sums::copies());
  expect_known_sets(lap_pairs::copies());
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
  add(word_loops::copies());
  add(sorted_merge::copies());
  add(bit_count::copies());
  add(rank_sums::copies());
  add(lap_pairs::copies());
}

// A preferred copy runs in place of the fastest where the processor has it; one it lacks, or a
// name of another table, leaves the fastest.
TEST(CpuFeatures, APreferredCopyIsChosenWhereTheProcessorHasIt) {
  using Entry = int;
  const CopyRow<Entry> table[] = {
      {1, "fast", "popcnt", 1}, {2, "lacking", "no-such-set", 1}, {3, "slow", "", 1}};
  const std::span<const CopyRow<Entry>> rows = table;
  const int fastest = processor_has("popcnt") ? 1 : 3;
  EXPECT_EQ(fastest_available(rows, "").entry, fastest);
  EXPECT_EQ(fastest_available(rows, "slow").entry, 3);
  EXPECT_EQ(fastest_available(rows, "other,slow").entry, 3);
  EXPECT_EQ(fastest_available(rows, "lacking").entry, fastest);
  EXPECT_EQ(fastest_available(rows, "other").entry, fastest);
  EXPECT_EQ(fastest_available(rows, "slo").entry, fastest);
}

// A build's list of copies left out names whole copy names, comma-separated.
TEST(CpuFeatures, ALeftOutCopyIsNamedWhole) {
  EXPECT_TRUE(named_in("merge-avx2", "merge-avx2"));
  EXPECT_TRUE(named_in("merge-avx2", "merge-vp2intersect,merge-avx2"));
  EXPECT_TRUE(named_in("merge-vp2intersect", "merge-vp2intersect,merge-avx2"));
  EXPECT_FALSE(named_in("merge-avx", "merge-avx2"));
  EXPECT_FALSE(named_in("merge", "merge-vp2intersect"));
  EXPECT_FALSE(named_in("merge-avx2", ""));
  EXPECT_FALSE(left_out_of_this_build(""));  // the portable copies have names of their own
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
