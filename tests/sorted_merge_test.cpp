// The merges of ascending lists, portable and vector copies, against std::set_intersection on
// lists of lengths around the vector width, sparse and dense, with and without shared values.
#include "board/count/sorted_merge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <vector>

namespace freecells {
namespace {

std::vector<uint32_t> ascending(std::mt19937_64& rng, std::size_t n, uint32_t range) {
  std::set<uint32_t> values;
  while (values.size() < std::min<std::size_t>(n, range)) {
    values.insert(static_cast<uint32_t>(rng() % range));
  }
  return {values.begin(), values.end()};
}

TEST(SortedMerge, BothCopiesFindTheSharedValues) {
  std::mt19937_64 rng(15);
  const bool vector = vector_merges();
  if (!vector)
    std::printf("this processor has no AVX-512 VP2INTERSECT: the vector copy is skipped\n");
  // Ranges from dense (most values shared) to sparse; the largest values of a 32-bit list.
  for (const uint32_t range : {40u, 300u, 5000u, 4294967295u}) {
    for (const std::size_t n : {0u, 1u, 15u, 16u, 17u, 33u, 200u, 1000u}) {
      for (const std::size_t m : {0u, 5u, 16u, 31u, 48u, 250u, 2000u}) {
        const std::vector<uint32_t> a = ascending(rng, n, range), b = ascending(rng, m, range);
        std::vector<uint32_t> expected;
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(expected));
        const auto count = static_cast<int64_t>(expected.size());
        std::vector<uint32_t> out(std::min(a.size(), b.size()));
        const auto written = [&](auto write) {
          return std::vector<uint32_t>(
              out.begin(), out.begin() + static_cast<std::ptrdiff_t>(write(
                                             a.data(), a.size(), b.data(), b.size(), out.data())));
        };
        const auto where = ::testing::Message() << "range " << range << ", n " << n << ", m " << m;
        EXPECT_EQ(sorted_merge::portable_count(a.data(), a.size(), b.data(), b.size()), count)
            << where;
        EXPECT_EQ(written(sorted_merge::portable_write), expected) << where;
        EXPECT_EQ(count_shared(a.data(), a.size(), b.data(), b.size()), count) << where;
        if (vector) {
          EXPECT_EQ(sorted_merge::vector_count(a.data(), a.size(), b.data(), b.size()), count)
              << where;
          EXPECT_EQ(written(sorted_merge::vector_write), expected) << where;
        }
      }
    }
  }
}

}  // namespace
}  // namespace freecells
