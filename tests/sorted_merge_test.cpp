// The merges of ascending lists, every copy, against std::set_intersection on lists of
// lengths around the vector widths, sparse and dense, read with offsets that wrap or not.
#include "board/count/kernels/merges/sorted_merge.hpp"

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

const auto is_odd = [](uint32_t value) { return value % 2 == 1; };

using MergeCopy = CopyRow<sorted_merge::Entry>;

// The copies this processor has; the others are named as skipped.
std::vector<const MergeCopy*> available_copies() {
  std::vector<const MergeCopy*> copies;
  for (const MergeCopy& row : sorted_merge::copies()) {
    if (available(row)) {
      copies.push_back(&row);
    } else {
      std::printf("this processor lacks the %s merge: skipped\n", row.name);
    }
  }
  return copies;
}

TEST(SortedMerge, EveryCopyFindsTheSharedValues) {
  const std::vector<const MergeCopy*> copies = available_copies();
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
        for (const MergeCopy* copy : copies) {
          const auto where = ::testing::Message()
                             << copy->name << ", range " << range << ", n " << n << ", m " << m
                             << ", offsets " << stored_a.offset << " " << stored_b.offset;
          const SharedValues shared =
              sorted_merge::count(*copy, stored_a.list(), stored_b.list(), is_odd);
          EXPECT_EQ(shared.count, static_cast<int64_t>(expected.size())) << where;
          EXPECT_EQ(shared.kept, odd) << where;
          EXPECT_EQ(sorted_merge::count(*copy, stored_a.list(), stored_b.list()).count,
                    static_cast<int64_t>(expected.size()))
              << where;
        }
      }
    }
  }
}

// Shared values placed where the vector merges change gear: a holds 1000 values 3i (so the
// three side-by-side runs split it at indices 333 and 666), b holds a's values at the row's
// indices and, with filler, 2000 values that a lacks (3j + 1), so that b's blocks fall
// elsewhere. A value at a split belongs to exactly one run; one at a block's first or last
// lane is where a block step moves on; a run of neighbours shared keeps both lists moving
// together.
TEST(SortedMerge, SharedValuesWhereTheMergesChangeGear) {
  std::vector<std::size_t> block_edges, all, run;
  for (std::size_t i = 0; i < 1000; ++i) {
    if (i % 8 == 0 || i % 8 == 7) block_edges.push_back(i);
    all.push_back(i);
  }
  for (std::size_t i = 400; i < 480; ++i) run.push_back(i);
  const struct {
    const char* name;
    std::vector<std::size_t> shared;  // indices into a
  } rows[] = {
      {"none", {}},
      {"at the splits", {333, 666}},
      {"beside the splits", {332, 334, 665, 667}},
      {"first and last", {0, 999}},
      {"first lanes and last lanes of every block", block_edges},
      {"a run of 80 neighbours", run},
      {"every value", all},
  };
  std::mt19937_64 rng(16);
  for (const auto& row : rows) {
    for (const bool filler : {false, true}) {
      std::vector<uint32_t> a, b;
      for (uint32_t i = 0; i < 1000; ++i) a.push_back(3 * i + 7);
      for (const std::size_t i : row.shared) b.push_back(a[i]);
      if (filler) {
        for (uint32_t j = 0; j < 2000; ++j) b.push_back(3 * (j * 3 % 1000) + 8 + j / 1000);
      }
      std::sort(b.begin(), b.end());
      b.erase(std::unique(b.begin(), b.end()), b.end());
      const auto odd = std::count_if(row.shared.begin(), row.shared.end(),
                                     [&](std::size_t i) { return a[i] % 2 == 1; });
      for (int offsets = 0; offsets < 3; ++offsets) {
        const StoredList stored_a(a, rng), stored_b(b, rng);
        for (const MergeCopy* copy : available_copies()) {
          const auto where = ::testing::Message()
                             << copy->name << ", " << row.name << (filler ? ", with filler" : "")
                             << ", offsets " << stored_a.offset << " " << stored_b.offset;
          for (const bool a_first : {true, false}) {
            const ShiftedList x = a_first ? stored_a.list() : stored_b.list();
            const ShiftedList y = a_first ? stored_b.list() : stored_a.list();
            const SharedValues shared = sorted_merge::count(*copy, x, y, is_odd);
            EXPECT_EQ(shared.count, static_cast<int64_t>(row.shared.size())) << where;
            EXPECT_EQ(shared.kept, odd) << where;
            EXPECT_EQ(sorted_merge::count(*copy, x, y).count,
                      static_cast<int64_t>(row.shared.size()))
                << where;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace freecells
