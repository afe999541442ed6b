// The lap pairs, every copy the processor has, against the pairs counted one by one: random
// lists from dense (where a block of as retires just before the block of xs that reaches it,
// the vector copy's one extra compare) to sparse, every number of laps, xs read with offsets.
#include "board/count/kernels/merges/lap_pairs.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace freecells {
namespace {

using LapCopy = CopyRow<lap_pairs::Entry>;

std::vector<uint32_t> ascending(std::mt19937_64& rng, std::size_t n, uint32_t base,
                                uint32_t range) {
  std::set<uint32_t> values;
  while (values.size() < std::min<std::size_t>(n, range)) {
    values.insert(base + static_cast<uint32_t>(rng() % range));
  }
  return {values.begin(), values.end()};
}

int64_t pairs_one_by_one(const std::vector<uint32_t>& xs, const std::vector<uint32_t>& as,
                         int laps) {
  const std::set<uint32_t> members(as.begin(), as.end());
  int64_t pairs = 0;
  for (const uint32_t x : xs) {
    for (int j = 0; j < laps; ++j) {
      pairs += static_cast<int64_t>(members.count(x + 2 * static_cast<uint32_t>(j)));
    }
  }
  return pairs;
}

std::vector<const LapCopy*> available_copies() {
  std::vector<const LapCopy*> copies;
  for (const LapCopy& row : lap_pairs::copies()) {
    if (available(row)) {
      copies.push_back(&row);
    } else {
      std::printf("this processor lacks the %s lap pairs: skipped\n", row.name);
    }
  }
  return copies;
}

// xs stored less an offset that stays below its smallest value or wraps every value.
void expect_every_copy_counts(const std::vector<uint32_t>& xs, std::vector<uint32_t> as,
                              std::mt19937_64& rng, const ::testing::Message& where) {
  const uint32_t offset = xs.empty() || rng() % 2 == 0
                              ? static_cast<uint32_t>(xs.empty() ? 0 : rng() % (xs[0] + 1))
                              : 0x80000000u + static_cast<uint32_t>(rng() % 0x40000000u);
  std::vector<uint32_t> stored;
  for (const uint32_t x : xs) stored.push_back(x - offset);
  const std::size_t members = as.size();
  pad_lap_list(as);
  for (int laps = 1; laps <= kMostLapShifts; ++laps) {
    const int64_t expected =
        pairs_one_by_one(xs, {as.begin(), as.begin() + static_cast<std::ptrdiff_t>(members)}, laps);
    for (const LapCopy* copy : available_copies()) {
      EXPECT_EQ(lap_pairs::count(*copy, {stored.data(), stored.size(), offset},
                                 {as.data(), members}, laps),
                expected)
          << copy->name << ", " << laps << " laps, offset " << offset << ", " << where;
    }
  }
}

TEST(LapPairs, EveryCopyCountsThePairsOfEveryLap) {
  std::mt19937_64 rng(27);
  // Ranges from a value every one or two (the most pairs, and blocks of as retiring just
  // before the xs that reach them) to sparse; lengths around the block of 16, and long enough
  // to be cut into three runs; values up to 2^31 + 14.
  for (const uint32_t range : {20u, 40u, 300u, 5000u, 2147483662u}) {
    for (const std::size_t n : {0u, 1u, 15u, 16u, 17u, 33u, 800u, 3000u}) {
      for (const std::size_t m : {0u, 1u, 16u, 31u, 250u, 3000u}) {
        const uint32_t base =
            range > 0x80000000u ? 0 : static_cast<uint32_t>(rng() % (0x80000000u - range));
        const std::vector<uint32_t> xs = ascending(rng, n, base, std::min(range, 0x80000000u));
        const std::vector<uint32_t> as = ascending(rng, m, base, range);
        expect_every_copy_counts(
            xs, as, rng, ::testing::Message() << "range " << range << ", n " << n << ", m " << m);
      }
    }
  }
}

// Where the vector copy changes gear: as a block of 16 members every 2 just above each block
// of xs' last value (they retire while that block is current, and the next block of xs starts
// within their reach), or 16 members every value, at the splits of three runs.
TEST(LapPairs, MembersJustPastABlockOfXs) {
  std::mt19937_64 rng(28);
  std::vector<uint32_t> xs;
  for (uint32_t i = 0; i < 1200; ++i) xs.push_back(100 + 3 * i);
  for (const uint32_t step : {1u, 2u}) {
    for (const uint32_t above : {0u, 1u, 2u}) {
      std::vector<uint32_t> as;
      for (std::size_t i = 15; i < xs.size(); i += 16) {
        for (uint32_t k = 0; k < 16; ++k) as.push_back(xs[i] + above + step * k);
      }
      std::sort(as.begin(), as.end());
      as.erase(std::unique(as.begin(), as.end()), as.end());
      expect_every_copy_counts(xs, as, rng,
                               ::testing::Message() << "step " << step << ", above " << above);
    }
  }
}

}  // namespace
}  // namespace freecells
