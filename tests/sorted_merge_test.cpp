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
  // around the blocks of 4 (b's in the AVX2 copy), 8 and 16, and around the lengths the merges
  // first cut into two runs (512), three (768) or four (1024).
  for (const uint32_t range : {40u, 300u, 5000u, 4294967295u}) {
    for (const std::size_t n :
         {0u, 1u, 7u, 8u, 15u, 16u, 17u, 33u, 200u, 511u, 512u, 767u, 768u, 1023u, 1024u, 1500u}) {
      for (const std::size_t m : {0u, 3u, 4u, 5u, 9u, 16u, 31u, 48u, 250u, 2000u}) {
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

// Shared values placed where the vector merges change gear: a holds 1200 values 3i + 7 (so
// that the side-by-side runs split it at indices 400 and 800 (three runs, the AVX2 and
// AVX-512F copies) and 300, 600 and 900 (four, VP2INTERSECT)), b holds a's values at the
// row's indices and, with filler, 2400 values that a lacks (3j + 8 and 3j + 9), so that b's
// blocks fall elsewhere. A value at a split belongs to exactly one run; one at a block's
// first or last lane is where a block step moves on (blocks of 8 or 16, and of 4 for the list
// merged as b in the AVX2 copy: each list is merged as b in turn); one at an even or an odd
// lane meets b's pairs unswapped or swapped (the AVX2 copy); one alone in its block, at each
// lane in turn, is all that a keeping merge's first look at the block may find (the AVX2
// copy's sign bits of the block's bytes); a run of neighbours shared keeps both lists moving
// together.
TEST(SortedMerge, SharedValuesWhereTheMergesChangeGear) {
  std::vector<std::size_t> block_edges, edges_of_fours, lone_lanes, all, run, even_indices,
      odd_indices;
  for (std::size_t i = 0; i < 1200; ++i) {
    if (i % 8 == 0 || i % 8 == 7) block_edges.push_back(i);
    if (i % 4 == 0 || i % 4 == 3) edges_of_fours.push_back(i);
    if (i % 8 == i / 8 % 8) lone_lanes.push_back(i);
    (i % 2 == 0 ? even_indices : odd_indices).push_back(i);
    all.push_back(i);
  }
  for (std::size_t i = 400; i < 480; ++i) run.push_back(i);
  const struct {
    const char* name;
    std::vector<std::size_t> shared;  // indices into a
  } rows[] = {
      {"none", {}},
      {"at the splits", {300, 400, 600, 800, 900}},
      {"beside the splits", {299, 301, 399, 401, 599, 601, 799, 801, 899, 901}},
      {"first and last", {0, 1199}},
      {"first lanes and last lanes of every block", block_edges},
      {"first and last values of every four", edges_of_fours},
      {"one lane of each block, lane k % 8 of block k", lone_lanes},
      {"a run of 80 neighbours", run},
      {"every even index", even_indices},
      {"every odd index", odd_indices},
      {"every value", all},
  };
  std::mt19937_64 rng(16);
  for (const auto& row : rows) {
    for (const bool filler : {false, true}) {
      std::vector<uint32_t> a, b;
      for (uint32_t i = 0; i < 1200; ++i) a.push_back(3 * i + 7);
      for (const std::size_t i : row.shared) b.push_back(a[i]);
      if (filler) {
        for (uint32_t j = 0; j < 2400; ++j) b.push_back(3 * (j * 7 % 1200) + 8 + j / 1200);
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

// Lists that cross 2^31 or end at 2^32 - 1, as values or as stored values: the steps compare
// the blocks' last values unsigned, and a's offset less b's may wrap a's values past 2^32 - 1.
// a holds first + 3i (i <= 600), b first + 2j (j <= 900): they share first + 6t (t <= 300),
// the last of them first + 1800 in both. Each list is stored less its offset.
TEST(SortedMerge, ValuesAcrossTheSignBitAndTheTop) {
  constexpr uint32_t kHalf = 2147483648u, kTop = 4294967295u;
  const struct {
    const char* name;
    uint32_t first, a_offset, b_offset;
  } rows[] = {
      {"values across 2^31", kHalf - 900, 0, 0},
      {"values up to 2^32 - 1", kTop - 1800, 0, 0},
      {"values up to 2^32 - 1, a's offset not b's", kTop - 1800, 5, 0},
      {"a stored across 2^31, its offset wrapping", 1000, kHalf + 1900, 0},
      {"b stored across 2^31, its offset wrapping", 1000, 0, kHalf + 1900},
      {"both stored up to 2^32 - 1, their offsets wrapping", 1000, 2801, 2801},
      {"a stored up to 2^32 - 1, b across 2^31", 1000, 2801, kHalf + 1900},
  };
  for (const auto& row : rows) {
    std::vector<uint32_t> a_stored, b_stored;
    for (uint32_t i = 0; i <= 600; ++i) a_stored.push_back(row.first + 3 * i - row.a_offset);
    for (uint32_t j = 0; j <= 900; ++j) b_stored.push_back(row.first + 2 * j - row.b_offset);
    const ShiftedList a{a_stored.data(), a_stored.size(), row.a_offset};
    const ShiftedList b{b_stored.data(), b_stored.size(), row.b_offset};
    // keep takes every other shared value: first + 6t mod 4 goes first, first + 2, first...
    const auto two_of_four = [](uint32_t value) { return value % 4 < 2; };
    int64_t kept = 0;
    for (uint32_t t = 0; t <= 300; ++t) kept += (row.first + 6 * t) % 4 < 2;
    for (const MergeCopy* copy : available_copies()) {
      for (const bool a_first : {true, false}) {
        const auto where = ::testing::Message()
                           << copy->name << ", " << row.name << (a_first ? "" : ", b first");
        const ShiftedList x = a_first ? a : b, y = a_first ? b : a;
        const SharedValues shared = sorted_merge::count(*copy, x, y, two_of_four);
        EXPECT_EQ(shared.count, 301) << where;
        EXPECT_EQ(shared.kept, kept) << where;
        EXPECT_EQ(sorted_merge::count(*copy, x, y).count, 301) << where;
      }
    }
  }
}

}  // namespace
}  // namespace freecells
