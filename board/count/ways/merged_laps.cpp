// The way by merged laps: columns by merges (merges.cpp) with a column's laps merged at once.
// In lap j of W + 1 rows a column meets each r in D once, at the antidiagonal residue it has
// in lap 0 plus 2j (as W + 1 == 2 (mod W-1)). So the L laps together meet A as lap 0 meets
// the multiset of (A - 2j) mod (W-1), j < L: one merge of lap 0's cells against the union of
// those L copies of A, once a case, and for each value more than one copy holds (few where A
// is sparse: two members of A 2, 4, ... apart) a look-up or two a column for each copy more.
// A column costs |D| + L |A| merged values where lap by lap costs L (|D| + |A|): 2/3 as much
// for 2 laps, 1/2 for 3 laps. The last lap is merged whole too when more than half full, and
// the rows past the column's end taken away again, else added alone as by merges does.
// Usable for 2 to kMostMergedLaps laps on boards at least 3 wide.
//
// The way by shifted laps counts the same laps another way: lap 0's cells against A itself,
// each pair of cells x and members a with a = x + 2j (mod W-1), j < L, counted at once
// (kernels/merges/lap_pairs.hpp), for |D| + |A| merged values under L shifts a column, and nothing
// repeated to look up. Cheaper where the processor compares blocks of 16 under all shifts in
// one pass (VP2INTERSECT). Usable for 2 to kMostLapShifts laps on boards at least 3 wide.
//
// The way by lap counts counts them by a table instead: for each residue p < W - 1, the laps j
// whose shift takes p onto A ((p + 2j) mod (W-1) in A), a byte each, made once a case (W - 1
// bytes, and L |A| increments). A column then reads one byte for each of lap 0's cells, |D|
// reads in ascending order whatever L, where the lap pairs pass |D| + |A| values under L
// shifts: cheaper where the table stays in the processor's caches and the lap pairs have no
// VP2INTERSECT. Usable for 2 to kMostMergedLaps laps on boards at least 3 and at most
// kLapCountsMaxWidth wide.
//
// Tested: forced on every shape of tests/board_shapes_test.cpp and every small board of
// tests/board_test.cpp (boards 2 to 3 times as tall as wide and more); fuzz/board_fuzz.cpp.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/count/kernels/merges/lap_pairs.hpp"
#include "board/count/ways/line_sums.hpp"
#include "board/count/ways/reflected_merge.hpp"
#include "board/count/ways/sparse_count.hpp"

namespace freecells {

namespace {

// (A - 2j) mod (W-1) for j < laps, merged: the distinct values into lapped_union, and each
// value held more than once into lapped_repeats with its count less one.
void lap_antidiagonals(SparseCount& sparse, int64_t laps) {
  SparseScratch& s = sparse.s;
  const int64_t q2 = sparse.q2;
  std::vector<uint32_t>& merged = s.lapped_union;
  std::vector<uint32_t>& rotated = s.lapped_rotated;
  std::vector<uint32_t>& spare = s.lapped_spare;
  merged.assign(sparse.a.begin(), sparse.a.end());
  rotated.resize(sparse.a.size());
  for (int64_t j = 1; j < laps; ++j) {
    // A - 2j rotated: the members >= 2j moved down, then those below it wrapped to the top.
    const auto shift = static_cast<uint32_t>((2 * j) % q2);
    const auto wraps = std::lower_bound(sparse.a.begin(), sparse.a.end(), shift);
    const auto out = std::transform(wraps, sparse.a.end(), rotated.begin(),
                                    [&](uint32_t a) { return a - shift; });
    std::transform(sparse.a.begin(), wraps, out,
                   [&](uint32_t a) { return static_cast<uint32_t>(a - shift + q2); });
    spare.resize(merged.size() + rotated.size());
    std::merge(merged.begin(), merged.end(), rotated.begin(), rotated.end(), spare.begin());
    merged.swap(spare);
  }
  s.lapped_repeats.clear();
  s.lapped_repeat_extra.clear();
  auto distinct = merged.begin();
  for (auto run = merged.begin(); run != merged.end();) {
    const auto run_end = std::find_if(run, merged.end(), [&](uint32_t v) { return v != *run; });
    if (run_end - run > 1) {
      s.lapped_repeats.push_back(*run);
      s.lapped_repeat_extra.push_back(static_cast<uint32_t>(run_end - run - 1));
    }
    *distinct++ = *run;
    run = run_end;
  }
  merged.erase(distinct, merged.end());
}

// What both ways do past lap 0: the last lap, and the column's free cells.
class LastLap {
 public:
  LastLap(const SparseCount& sparse, int64_t laps)
      : sparse_(sparse), laps_(laps), full_(sparse.h / sparse.q1), rest_(sparse.h % sparse.q1) {}

  // Column x's free cells, where on_laps are its cells on D and on A in the laps counted at
  // once (each lap whole).
  int64_t column(int64_t x, int64_t on_laps) const {
    const int64_t w = sparse_.w, q1 = sparse_.q1;
    int64_t on_both = on_laps;
    // The last lap, of rest_ rows: r meets it where its first row is at most rest_.
    const int64_t last_start = full_ * q1;
    if (laps_ == full_) {
      on_both += shared_in_lap(sparse_, x, last_start, rest_, sparse_.a);
    } else {  // merged whole: the r whose first row lies past rest_ meet it past the column
      const int64_t t = 2 * x + last_start;
      on_both -=
          shared_reflected(sparse_, t, 0, x - rest_, sparse_.a) +
          shared_reflected(sparse_, t + w + 1, x + 1, std::min(w, x + w + 1 - rest_), sparse_.a);
    }
    return sparse_.column_by_residues_without_both(x) + on_both;
  }

 private:
  const SparseCount& sparse_;
  const int64_t laps_, full_, rest_;
};

class MergedLaps {
 public:
  MergedLaps(const SparseCount& sparse, int64_t laps)
      : sparse_(sparse), last_lap_(sparse, laps), lapped_(sparse.s.lapped_union) {}

  int64_t column(int64_t x) const {
    // Lap 0, whole, against the union of the laps, the union first: the longer list, which
    // the AVX2 merge passes by blocks twice as long as the second list's (fewer steps).
    const ShiftedList lapped{lapped_.data(), lapped_.size(), 0};
    const int64_t on_laps = sum_over_lap_stretches(
        sparse_, x, 0, sparse_.q1,
        [&](ShiftedList cells) { return count_shared(lapped, cells).count; });
    return last_lap_.column(x, on_laps + repeats(x));
  }

 private:
  // What the union's merge counted once for a value that e more copies hold: e more for each
  // cell of lap 0 on it, r == 2x - v (mod W-1) in [0, x] or r == 2x + 2 - v in [x + 1, W].
  // For x < W - 1 that is r0 = (2x - v) mod (W-1) where r0 <= x, s0 = (r0 + 2) mod (W-1)
  // where s0 > x, and s0 + W - 1 where s0 <= 1; both look-ups are made and masked, as the
  // comparisons go either way at random.
  int64_t repeats(int64_t x) const {
    const int64_t q2 = sparse_.q2;
    if (x >= q2) return repeats_step_by_step(x);
    const std::vector<uint32_t>& values = sparse_.s.lapped_repeats;
    const std::vector<uint32_t>& extra = sparse_.s.lapped_repeat_extra;
    const int64_t twice_x = 2 * x >= q2 ? 2 * x - q2 : 2 * x;
    int64_t more = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
      int64_t r0 = twice_x - values[i];
      r0 += r0 < 0 ? q2 : 0;
      int64_t s0 = r0 + 2;
      s0 -= s0 >= q2 ? q2 : 0;
      int64_t cells = static_cast<int64_t>((r0 <= x) & sparse_.on_d(r0)) +
                      static_cast<int64_t>((s0 > x) & sparse_.on_d(s0));
      if (s0 <= 1) cells += sparse_.on_d(s0 + q2);
      more += cells * extra[i];
    }
    return more;
  }

  // The same, stepping through each segment's residues: for the columns x >= W - 1.
  int64_t repeats_step_by_step(int64_t x) const {
    const int64_t w = sparse_.w, q2 = sparse_.q2;
    const std::vector<uint32_t>& values = sparse_.s.lapped_repeats;
    int64_t more = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int64_t v = values[i];
      int64_t cells = 0;
      // 2x - v + q2 lies in (0, 3 q2 + 2]: reduce divides only at its top two values.
      for (int64_t r = SparseCount::reduce(2 * x - v + q2, q2); r <= x; r += q2) {
        cells += sparse_.on_d(r);
      }
      int64_t r = SparseCount::reduce(2 * x + 2 - v + q2, q2);
      while (r <= x) r += q2;
      for (; r <= w; r += q2) cells += sparse_.on_d(r);
      more += cells * sparse_.s.lapped_repeat_extra[i];
    }
    return more;
  }

  const SparseCount& sparse_;
  const LastLap last_lap_;
  const std::span<const uint32_t> lapped_;
};

// A followed by its members again, raised by W - 1 (and more, on narrow boards), up to the
// largest x + 2j, so that a = x + 2j (mod W-1) is a = x + 2j in the list: into lapped_union,
// padded for the lap pairs.
void members_past_the_wrap(SparseCount& sparse, int64_t laps) {
  std::vector<uint32_t>& members = sparse.s.lapped_union;
  const int64_t q2 = sparse.q2, largest = q2 - 1 + 2 * (laps - 1);
  members.assign(sparse.a.begin(), sparse.a.end());
  for (int64_t raise = q2; raise <= largest; raise += q2) {
    for (const uint32_t a : sparse.a) {
      if (a + raise > largest) break;
      members.push_back(static_cast<uint32_t>(a + raise));
    }
  }
  pad_lap_list(members);
}

// counts[p] = #{j < laps : (p + 2j) mod (W-1) in A} for p < W - 1 (at most laps <= 255).
// In lapped_rotated's words (sparse_scratch.hpp), which it returns.
const uint8_t* lap_counts_of_antidiagonals(SparseCount& sparse, int64_t laps) {
  std::vector<uint32_t>& words = sparse.s.lapped_rotated;
  const int64_t q2 = sparse.q2;
  words.assign(static_cast<std::size_t>(q2 + 3) / 4, 0);
  uint8_t* counts = reinterpret_cast<uint8_t*>(words.data());
  for (const uint32_t a : sparse.a) {
    int64_t p = a;
    for (int64_t j = 0; j < laps; ++j) {
      ++counts[static_cast<std::size_t>(p)];
      p -= 2;
      p += p < 0 ? q2 : 0;  // q2 >= 2
    }
  }
  return counts;
}

// The laps' cells on A of one stretch of lap 0's cells (values below W - 1): a byte read each,
// in two sums so that the adds do not wait on each other.
int64_t sum_of_lap_counts(const uint8_t* counts, ShiftedList cells) {
  const uint32_t* stored = cells.stored;
  const uint32_t offset = cells.offset;
  uint32_t even = 0, odd = 0;  // at most 255 (W + 1) each, W < 2^24
  std::size_t i = 0;
  for (; i + 2 <= cells.size; i += 2) {
    even += counts[static_cast<uint32_t>(stored[i] + offset)];
    odd += counts[static_cast<uint32_t>(stored[i + 1] + offset)];
  }
  if (i < cells.size) even += counts[static_cast<uint32_t>(stored[i] + offset)];
  return int64_t{even} + odd;
}

}  // namespace

int64_t merged_laps(int64_t width, int64_t height) {
  const int64_t lap = width + 1, rest = height % lap;
  return height / lap + (2 * rest > lap);
}

int64_t columns_by_merged_laps(SparseCount& sparse) {
  const int64_t laps = merged_laps(sparse.w, sparse.h);
  assert(sparse.w >= 3 && laps >= 2);
  lap_antidiagonals(sparse, laps);
  // A repeated value costs a look-up or two a column, about what 40 merged values cost: where
  // the sets hold many (members of A 2, 4, ... apart), lap by lap is cheaper.
  const auto saved = static_cast<std::size_t>(laps - 1) * sparse.d.size();
  if (sparse.s.lapped_repeats.size() * 32 > saved) return columns_by_merges(sparse);
  reflect_diagonals(sparse);
  const MergedLaps columns(sparse, laps);
  return sparse.sum_over_columns([&](int64_t x) { return columns.column(x); });
}

int64_t columns_by_shifted_laps(SparseCount& sparse) {
  const int64_t laps = merged_laps(sparse.w, sparse.h);
  assert(sparse.w >= 3 && laps >= 2 && laps <= kMostLapShifts);
  members_past_the_wrap(sparse, laps);
  reflect_diagonals(sparse);
  const std::span<const uint32_t> members(sparse.s.lapped_union.data(),
                                          sparse.s.lapped_union.size() - kLapPad);
  const LastLap last_lap(sparse, laps);
  const int shifts = static_cast<int>(laps);
  return sparse.sum_over_columns([&](int64_t x) {
    const int64_t on_laps = sum_over_lap_stretches(sparse, x, 0, sparse.q1, [&](ShiftedList cells) {
      return count_lap_pairs(cells, members, shifts);
    });
    return last_lap.column(x, on_laps);
  });
}

int64_t columns_by_lap_counts(SparseCount& sparse) {
  const int64_t laps = merged_laps(sparse.w, sparse.h);
  assert(sparse.w >= 3 && sparse.w <= kLapCountsMaxWidth && laps >= 2 && laps <= 255);
  const uint8_t* counts = lap_counts_of_antidiagonals(sparse, laps);
  reflect_diagonals(sparse);
  const LastLap last_lap(sparse, laps);
  return sparse.sum_over_columns([&](int64_t x) {
    const int64_t on_laps = sum_over_lap_stretches(sparse, x, 0, sparse.q1, [&](ShiftedList cells) {
      return sum_of_lap_counts(counts, cells);
    });
    return last_lap.column(x, on_laps);
  });
}

}  // namespace freecells
