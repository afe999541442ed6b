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

TEST(SortedMerge, EveryCopyFindsTheSharedValues) {
  using sorted_merge::Copy;
  std::vector<Copy> copies;
  for (const Copy copy : {Copy::portable, Copy::conflict_detection, Copy::pair_intersection}) {
    if (sorted_merge::available(copy)) {
      copies.push_back(copy);
    } else {
      std::printf("this processor lacks copy %d of the merges: skipped\n", static_cast<int>(copy));
    }
  }
  std::mt19937_64 rng(15);
  // Ranges from dense (most values shared) to sparse; the largest values of a 32-bit list.
  // Lengths around the blocks of 8 and 16, and long enough to be cut into three runs.
  for (const uint32_t range : {40u, 300u, 5000u, 4294967295u}) {
    for (const std::size_t n : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 33u, 200u, 1000u}) {
      for (const std::size_t m : {0u, 5u, 9u, 16u, 31u, 48u, 250u, 2000u}) {
        const std::vector<uint32_t> a = ascending(rng, n, range), b = ascending(rng, m, range);
        std::vector<uint32_t> expected;
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(expected));
        for (const Copy copy : copies) {
          const auto where = ::testing::Message() << "copy " << static_cast<int>(copy) << ", range "
                                                  << range << ", n " << n << ", m " << m;
          EXPECT_EQ(sorted_merge::count(copy, a.data(), a.size(), b.data(), b.size()),
                    static_cast<int64_t>(expected.size()))
              << where;
          std::vector<uint32_t> out(std::min(a.size(), b.size()));
          out.resize(sorted_merge::write(copy, a.data(), a.size(), b.data(), b.size(), out.data()));
          EXPECT_EQ(out, expected) << where;
        }
      }
    }
  }
}

// Shifted and reflected copies wrap mod 2^32, over lengths around the vector width.
TEST(SortedMerge, ListsAreShiftedAndReflected) {
  std::vector<uint32_t> in(40);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint32_t>(i * 100000007u);
  for (std::size_t n = 0; n <= in.size(); ++n) {
    for (const uint32_t by : {0u, 5u, 4294967295u, 2147483649u}) {
      std::vector<uint32_t> out(n + 1, 7), shifted(n + 1, 7), reflected(n + 1, 7);
      for (std::size_t i = 0; i < n; ++i) {
        shifted[i] = in[i] + by;
        reflected[i] = by - in[i];
      }
      add_to_each(in.data(), n, by, out.data());
      EXPECT_EQ(out, shifted) << n << " " << by;  // out[n] untouched
      subtract_each_from(by, in.data(), n, out.data());
      EXPECT_EQ(out, reflected) << n << " " << by;
    }
  }
}

}  // namespace
}  // namespace freecells
