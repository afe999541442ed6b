// The vector copies' instruction-set lists: every name in them is one the run-time check
// knows (a misspelt name would quietly keep a copy from ever running), and a list is had only
// when every name in it is.
#include "board/cpu_features.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <random>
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

// A build's list of copies left out names whole copy names, comma-separated.
TEST(CpuFeatures, ALeftOutCopyIsNamedWhole) {
  EXPECT_TRUE(left_out("AVX2", "AVX2"));
  EXPECT_TRUE(left_out("AVX2", "AVX-512 VP2INTERSECT,AVX2"));
  EXPECT_TRUE(left_out("AVX-512 VP2INTERSECT", "AVX-512 VP2INTERSECT,AVX2"));
  EXPECT_FALSE(left_out("AVX", "AVX2"));
  EXPECT_FALSE(left_out("AVX-512", "AVX-512 VP2INTERSECT"));
  EXPECT_FALSE(left_out("AVX2", ""));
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
