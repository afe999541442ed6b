// The sums of ranks and of window counts: every copy the processor has against a count bound
// by bound.
#include "board/count/kernels/sums/rank_sums.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace freecells {
namespace {

int64_t count_bound_by_bound(const std::vector<uint32_t>& sorted, const std::vector<uint32_t>& h,
                             int64_t top) {
  int64_t sum = 0;
  for (const uint32_t v : h) {
    for (const uint32_t member : sorted) sum += int64_t{member} < top - v;
  }
  return sum;
}

// The passes' starts found through an index of the list, as the column counts find them.
RankIndex indexed(const std::vector<uint32_t>& sorted) {
  RankIndex index;
  index.build(sorted);
  return index;
}

void expect_every_copy(const std::vector<uint32_t>& sorted, const std::vector<uint32_t>& h,
                       int64_t top, const char* what) {
  const int64_t expected = count_bound_by_bound(sorted, h, top);
  for (const CopyRow<rank_sums::Entry>& copy : rank_sums::copies()) {
    if (!available(copy)) continue;
    EXPECT_EQ(rank_sums::sum(copy, sorted, h.data(), h.data() + h.size(), top), expected)
        << copy.name << ": " << what << " (" << h.size() << " bounds, " << sorted.size()
        << " members, top " << top << ")";
    EXPECT_EQ(rank_sums::sum(copy, indexed(sorted), h.data(), h.data() + h.size(), top), expected)
        << copy.name << ", indexed: " << what;
  }
}

int64_t windows_bound_by_bound(const std::vector<uint32_t>& sorted, const std::vector<uint32_t>& h,
                               int64_t top, uint32_t width) {
  int64_t sum = 0;
  for (const uint32_t v : h) {
    for (const uint32_t member : sorted) {
      sum += top - v <= int64_t{member} && int64_t{member} < top - v + width;
    }
  }
  return sum;
}

void expect_every_copy_windows(const std::vector<uint32_t>& sorted, const std::vector<uint32_t>& h,
                               int64_t top, uint32_t width, const char* what) {
  const int64_t expected = windows_bound_by_bound(sorted, h, top, width);
  for (const CopyRow<rank_sums::Entry>& copy : rank_sums::copies()) {
    if (!available(copy)) continue;
    EXPECT_EQ(rank_sums::window_sum(copy, sorted, h.data(), h.data() + h.size(), top, width),
              expected)
        << copy.name << ": " << what << " (" << h.size() << " bounds, " << sorted.size()
        << " members, top " << top << ", width " << width << ")";
    EXPECT_EQ(
        rank_sums::window_sum(copy, indexed(sorted), h.data(), h.data() + h.size(), top, width),
        expected)
        << copy.name << ", indexed: " << what;
  }
}

std::vector<uint32_t> range(uint32_t from, uint32_t count, uint32_t step = 1) {
  std::vector<uint32_t> values;
  for (uint32_t i = 0; i < count; ++i) values.push_back(from + i * step);
  return values;
}

// Blocks of 16 bounds and 16 members: bounds that fall on members (a bound counts only the
// members strictly below it), partial blocks, bounds beyond every member and below all of
// them, and a cursor that must cross many members between two blocks.
TEST(RankSums, EveryCopyCountsEachBoundsMembersBelowIt) {
  struct Case {
    const char* what;
    std::vector<uint32_t> sorted, h;
    int64_t top;
  };
  const Case cases[] = {
      {"no bounds", range(0, 40), {}, 100},
      {"no members", {}, range(0, 20), 100},
      {"bounds on members", range(0, 40, 2), range(0, 33, 2), 80},
      {"bounds between members", range(1, 40, 2), range(0, 33, 2), 80},
      {"one bound", range(0, 40), {7}, 20},
      {"15, 16 and 17 bounds", range(0, 100), range(0, 17), 60},
      {"16 bounds exactly", range(0, 100), range(0, 16), 60},
      {"every bound above every member", range(0, 37), range(0, 20), 1000},
      {"every bound at or below every member", range(500, 37), range(0, 20), 500},
      {"members dense between sparse bounds", range(0, 5000), range(0, 40, 100), 4000},
      {"bounds dense between sparse members", range(0, 50, 97), range(0, 300), 4000},
      {"bounds and members near 2^32", range(4294967200u, 90), range(0, 70), int64_t{4294967295}},
      {"a bound of 0", range(0, 20), {0, 5, 30}, 30},
  };
  for (const Case& c : cases) expect_every_copy(c.sorted, c.h, c.top, c.what);
}

TEST(RankSums, EveryCopyMatchesOnRandomLists) {
  std::mt19937 rng(17);
  for (int trial = 0; trial < 300; ++trial) {
    const auto span = std::uniform_int_distribution<uint32_t>(1, 3000)(rng);
    const auto list = [&](std::size_t at_most) {
      std::set<uint32_t> values;
      const std::size_t n = std::uniform_int_distribution<std::size_t>(0, at_most)(rng);
      for (std::size_t i = 0; i < n; ++i) values.insert(static_cast<uint32_t>(rng() % span));
      return std::vector<uint32_t>(values.begin(), values.end());
    };
    const std::vector<uint32_t> sorted = list(200), h = list(200);
    if (h.empty()) continue;
    // top - h within [0, 2^32) for every h: top from h's largest value up.
    const int64_t top = int64_t{h.back()} + std::uniform_int_distribution<int64_t>(0, span)(rng);
    expect_every_copy(sorted, h, top, "random lists");
    const auto width = std::uniform_int_distribution<uint32_t>(0, span / 4 + 1)(rng);
    expect_every_copy_windows(sorted, h, top, width, "random lists");
  }
}

// Windows [top - h, top - h + width): a member on a window's start counts and one on its end
// does not; windows wider than the gaps between bounds, so a member lies in many; a window
// that ends at 2^32, where a block's end must not wrap; members far past the next block's
// start, which the cursor crosses 16 at a time.
TEST(RankSums, EveryCopyCountsEachBoundsWindow) {
  struct Case {
    const char* what;
    std::vector<uint32_t> sorted, h;
    int64_t top;
    uint32_t width;
  };
  const Case cases[] = {
      {"width 0", range(0, 40), range(0, 20), 50, 0},
      {"width 1: members on bounds", range(0, 40, 2), range(0, 33), 80, 1},
      {"members on windows' ends only", range(10, 40, 10), range(0, 33, 10), 405, 5},
      {"windows over many members", range(0, 300), range(0, 40, 3), 200, 57},
      {"windows overlapping many bounds", range(0, 100, 7), range(0, 70), 300, 200},
      {"15, 16 and 17 bounds", range(0, 100), range(0, 17), 60, 3},
      {"a window ending at 2^32", range(4294967200u, 90, 1), range(0, 40), int64_t{4294967290}, 6},
      {"members dense between sparse bounds", range(0, 5000), range(0, 40, 100), 4000, 10},
      {"no members", {}, range(0, 20), 100, 10},
  };
  for (const Case& c : cases) expect_every_copy_windows(c.sorted, c.h, c.top, c.width, c.what);
}

std::vector<uint32_t> joined(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Blocks whose members to compare span less than 2^16, with windows narrower than 2^15, which the
// vector copies count in 16-bit lanes, and their edges: members 2^16 past a window (the same low 16
// bits as a member in it), either side of where the first 24 members are taken at once (their last
// less than 2^16 past the smallest bound, or exactly 2^16); a block's span either side of 2^16;
// windows holding more than 24 members, and one holding 2^15 - 1 or 2^15; a list that ends within a
// block's first 24 or within the chunk after them (4 members or 8, by copy). Bounds 1000..1015
// unless told (top 1015 less h in 0..15).
TEST(RankSums, EveryCopyCountsNarrowWindowsExactly) {
  struct Case {
    const char* what;
    std::vector<uint32_t> sorted, h;
    int64_t top;
    uint32_t width;
  };
  const uint32_t past = 1000 + 65536;  // the low 16 bits of bound 1000
  const Case cases[] = {
      {"members 2^16 past the windows only", range(past, 40), range(0, 16), 1015, 10},
      {"members in the windows, then 2^16 past them", joined(range(1000, 20), range(past, 40)),
       range(0, 16), 1015, 10},
      {"the 24th member 2^16 - 1 past the smallest bound",
       joined(joined(range(1000, 23), {past - 1}), range(past + 1, 20)), range(0, 16), 1015, 30},
      {"the 24th member 2^16 past the smallest bound",
       joined(joined(range(1000, 23), {past}), range(past + 1, 20)), range(0, 16), 1015, 30},
      {"a block spanning 2^16 - 1 with its windows",
       joined(range(5000, 390, 170), range(71536, 30)),
       {0, 64000},
       70000,
       1535},
      {"a block spanning 2^16 with its windows",
       joined(range(5000, 390, 170), range(71536, 30)),
       {0, 64000},
       70000,
       1536},
      {"windows holding more than 24 members", range(990, 300), range(0, 16), 1015, 100},
      {"a window holding 2^15 - 1 members", range(1000, 40000), {15}, 1015, 32767},
      {"a window holding 2^15 members", range(1000, 40000), {15}, 1015, 32768},
      {"16 windows holding 2^15 - 16 members", range(1000, 40000), range(0, 16), 1015, 32752},
      {"a list ending within a block's first 24", range(1000, 10), range(0, 16), 1015, 5},
      {"a list ending 6 past a block's first 24", range(1000, 30), range(0, 16), 1015, 40},
      {"a list ending 10 past a block's first 24", range(1000, 34), range(0, 16), 1015, 40},
      {"a window ending 5 past a block's first 24", range(1000, 60), range(0, 16), 1015, 14},
      {"members on the windows' ends, 2^16 past", range(1010, 30, 65536), range(0, 16), 1015, 10},
  };
  for (const Case& c : cases) expect_every_copy_windows(c.sorted, c.h, c.top, c.width, c.what);
}

// Random narrow blocks: members a few apart to 2^17, so that some blocks' members pass
// smallest + 2^16 within their first 24, and spans either side of 2^16.
TEST(RankSums, EveryCopyMatchesOnNarrowRandomLists) {
  std::mt19937 rng(23);
  for (int trial = 0; trial < 200; ++trial) {
    const auto span = std::uniform_int_distribution<uint32_t>(1000, 1u << 19)(rng);
    const auto list = [&](std::size_t at_most) {
      std::set<uint32_t> values;
      const std::size_t n = std::uniform_int_distribution<std::size_t>(1, at_most)(rng);
      for (std::size_t i = 0; i < n; ++i) values.insert(static_cast<uint32_t>(rng() % span));
      return std::vector<uint32_t>(values.begin(), values.end());
    };
    const std::vector<uint32_t> sorted = list(400), h = list(100);
    const int64_t top = int64_t{h.back()} + std::uniform_int_distribution<int64_t>(0, span)(rng);
    const auto width = std::uniform_int_distribution<uint32_t>(0, 1u << 15)(rng);
    expect_every_copy_windows(sorted, h, top, width, "narrow random lists");
  }
}

}  // namespace
}  // namespace freecells
