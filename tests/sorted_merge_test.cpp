// The merges of ascending lists, every copy, against std::set_intersection on lists of
// lengths around the vector widths, sparse and dense, read with offsets that wrap or not.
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

// A list of the given values, stored less an offset that either stays below the smallest
// value or wraps every value past 2^32 (a "negative" offset), as the sparse count reads them.
struct StoredList {
  StoredList(const std::vector<uint32_t>& values, std::mt19937_64& rng) {
    if (!values.empty()) {
      const uint64_t choice = rng() % 3;
      if (choice == 0) offset = static_cast<uint32_t>(rng() % (uint64_t{values.front()} + 1));
      if (choice == 1 && values.back() < UINT32_MAX) {
        offset = values.back() + 1 + static_cast<uint32_t>(rng() % (UINT32_MAX - values.back()));
      }
    }
    for (const uint32_t v : values) stored.push_back(v - offset);
  }
  ShiftedList list() const { return {stored.data(), stored.size(), offset}; }
  std::vector<uint32_t> stored;
  uint32_t offset = 0;
};

bool is_odd(const void*, uint32_t value) { return value % 2 == 1; }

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
  // Ranges from dense (most values shared) to sparse, placed anywhere below 2^32; lengths
  // around the blocks of 8 and 16, and long enough to be cut into three runs.
  for (const uint32_t range : {40u, 300u, 5000u, 4294967295u}) {
    for (const std::size_t n : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 33u, 200u, 1000u}) {
      for (const std::size_t m : {0u, 5u, 9u, 16u, 31u, 48u, 250u, 2000u}) {
        const uint32_t base = static_cast<uint32_t>(rng() % (uint64_t{UINT32_MAX} - range + 1));
        std::vector<uint32_t> a = ascending(rng, n, range), b = ascending(rng, m, range);
        for (auto* values : {&a, &b}) {
          for (uint32_t& v : *values) v += base;
        }
        std::vector<uint32_t> expected;
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(expected));
        const auto odd =
            std::count_if(expected.begin(), expected.end(), [](uint32_t v) { return v % 2 == 1; });
        const StoredList stored_a(a, rng), stored_b(b, rng);
        for (const Copy copy : copies) {
          const auto where = ::testing::Message()
                             << "copy " << static_cast<int>(copy) << ", range " << range << ", n "
                             << n << ", m " << m << ", offsets " << stored_a.offset << " "
                             << stored_b.offset;
          const SharedValues shared =
              sorted_merge::count(copy, stored_a.list(), stored_b.list(), is_odd, nullptr);
          EXPECT_EQ(shared.count, static_cast<int64_t>(expected.size())) << where;
          EXPECT_EQ(shared.kept, odd) << where;
          EXPECT_EQ(sorted_merge::count(copy, stored_a.list(), stored_b.list()).count,
                    static_cast<int64_t>(expected.size()))
              << where;
        }
      }
    }
  }
}

}  // namespace
}  // namespace freecells
