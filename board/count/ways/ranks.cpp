// The ways through ranks and through windows: a column's walks over A (those of through D)
// counted together. Split into runs whose walks start at keys that move monotonically, each
// run is one or two passes over the run and the walks' keys (kernels/sums/rank_sums.hpp):
// - through ranks: a walk's unfinished last lap as the difference of two ranks of A's keys;
// - through windows: the same lap as the members in one window of A's keys, one pass.
// Cost O(|D| + |A|) a column, whatever H; through windows passes each window's members with
// every walk of a block of 16, so it is offered only where windows hold few members (the
// cost model's table, way_table.cpp). Usable on any board.
//
// Tested: forced on every shape of tests/board_shapes_test.cpp (tall boards of every width
// class) and every small board of tests/board_test.cpp; tests/ways_test.cpp pins where each
// is picked; fuzz/board_fuzz.cpp.
#include <algorithm>

#include "board/count/kernels/sums/rank_sums.hpp"
#include "board/count/ways/line_sums.hpp"
#include "board/count/ways/sparse_count.hpp"

namespace freecells {

namespace {

// How a walk's last, unfinished lap is counted.
enum class LastLap { by_ranks, by_window };

// A column's walks over A, one for each r in D. Walk r starts at s = (x + y0 - 1) mod (W-1) =
// (t - r) mod (W-1), where t = 2x for r <= x and t = 2x + 2 for r > x (as W + 1 == 2
// (mod W-1)), and is full or full + 1 steps long. Split into stretches where t - r lies in one
// [k(W-1), (k+1)(W-1)), into the two parities of r, and where the length changes, the walks'
// start keys are K0 - (r >> 1) for one K0 and one orbit, so the r of a run in D, read
// downwards, give ascending keys: one pass over the run and the orbit's keys counts all its
// walks. At most 2 segments x 3 stretches x 2 lengths x 2 parities runs.
class ColumnWalks {
 public:
  ColumnWalks(const SparseCount& sparse, LastLap last_lap)
      : sparse_(sparse), walks_(sparse.s.antidiagonal_walks), last_lap_(last_lap) {}

  [[gnu::noinline]] int64_t column(int64_t x) const {
    const int64_t w = sparse_.w, h = sparse_.h;
    const int64_t full = h / sparse_.q1, rest = h % sparse_.q1;  // full + (y0 <= rest) steps
    const int64_t on_both = segment(0, x, 2 * x, x + 1 - rest, full) +
                            segment(x + 1, w, 2 * x + 2, x + w + 2 - rest, full);
    return sparse_.column_by_residues_without_both(x) + on_both;
  }

 private:
  // The walks of r in D within [lo, hi], starting at (t - r) mod (W-1), full + 1 steps long
  // for r >= longer and full steps below.
  int64_t segment(int64_t lo, int64_t hi, int64_t t, int64_t longer, int64_t full) const {
    const int64_t split = std::clamp(longer, lo, hi + 1);
    return stretches(lo, split - 1, t, full) + stretches(split, hi, t, full + 1);
  }

  // The walks of r in D within [lo, hi], starting at (t - r) mod (W-1), n steps long.
  int64_t stretches(int64_t lo, int64_t hi, int64_t t, int64_t n) const {
    const int64_t q2 = sparse_.q2;
    if (lo > hi || n == 0) return 0;
    assert(t - hi > -q2);
    int64_t sum = 0;
    // t - r runs over [t - hi, t - lo]; on stretch k, s = c - r with c = t - k(W-1).
    for (int64_t k = (t - hi + q2) / q2 - 1; k * q2 <= t - lo; ++k) {
      const int64_t c = t - k * q2;
      const int64_t r_lo = std::max(lo, c - q2 + 1), r_hi = std::min(hi, c);
      sum += run(r_lo, r_hi, c, 0, n) + run(r_lo, r_hi, c, 1, n);
    }
    return sum;
  }

  // The walks of r in D of parity p within [lo, hi], starting at s = c - r in [0, W-1), n
  // steps long. s has one parity, so one orbit, and key(s) = K0 - (r >> 1); the walk meets the
  // members whose keys lie in [key, key + n) taken mod P (as StepTwoWalks::count).
  int64_t run(int64_t lo, int64_t hi, int64_t c, int p, int64_t n) const {
    const RankIndex& halves = sparse_.s.diagonal_halves_index[p];
    const auto at_least = [&](int64_t half) {
      return halves.sorted().data() + halves.count_below(half);
    };
    // r = 2h + p in [lo, hi]: h from ceil((lo - p) / 2) to floor((hi - p) / 2).
    const uint32_t* first = at_least((lo - p + 1) >> 1);
    const uint32_t* last = at_least(((hi - p) >> 1) + 1);
    if (first == last) return 0;
    const int64_t parity = (c - p) & 1;  // of s
    // Keys: s / 2 for even s and (s + q) / 2 for odd s where q is odd; floor(s / 2) in the
    // orbit of s's parity where q is even.
    const int orbit = walks_.odd() ? 0 : static_cast<int>(parity);
    const int64_t q2 = sparse_.q2;
    const int64_t k0 = (c - p - parity) / 2 + (walks_.odd() && parity == 1 ? (q2 + 1) / 2 : 0);
    const int64_t members = static_cast<int64_t>(walks_.keys(orbit).size());
    const int64_t period = walks_.period();
    const int64_t laps = n / period, m = n % period;
    int64_t met = laps * members * (last - first);
    if (m == 0) return met;
    if (last_lap_ == LastLap::by_window) {
      // The keys key, ..., key + m - 1, read on past P into the lapped keys' second lap, which
      // holds the keys below the widest window: n is full or full + 1 (column), so m is at
      // most the widest window.
      assert(m <= widest_window(sparse_.w, sparse_.h));
      return met + sum_of_window_counts(sparse_.s.walk_keys_lapped_index[orbit], first, last, k0,
                                        static_cast<uint32_t>(m));
    }
    // Each walk: below(key + m) - below(key), or where key + m passes P,
    // members - below(key) + below(key + m - P); key + m <= P for h >= k0 + m - P.
    const uint32_t* unwrapped = std::clamp(at_least(k0 + m - period), first, last);
    const RankIndex& keys = sparse_.s.walk_keys_index[orbit];
    met -= sum_of_ranks(keys, first, last, k0);
    met += sum_of_ranks(keys, unwrapped, last, k0 + m);
    met += members * (unwrapped - first) + sum_of_ranks(keys, first, unwrapped, k0 + m - period);
    return met;
  }

  const SparseCount& sparse_;
  const StepTwoWalks& walks_;
  LastLap last_lap_;
};

// r >> 1 for the even and for the odd r in D, ascending: the runs' halves.
void split_diagonals_by_parity(SparseCount& sparse) {
  SparseScratch& s = sparse.s;
  std::size_t odd = 0;
  for (const uint32_t r : sparse.d) odd += r & 1;
  s.diagonal_halves[0].resize(sparse.d.size() - odd);
  s.diagonal_halves[1].resize(odd);
  uint32_t* next[2] = {s.diagonal_halves[0].data(), s.diagonal_halves[1].data()};
  for (const uint32_t r : sparse.d) *next[r & 1]++ = r >> 1;
  for (int p = 0; p < 2; ++p) s.diagonal_halves_index[p].build(s.diagonal_halves[p]);
}

// For through windows: each orbit's walk keys, then those below the widest window again,
// raised by P, so that a window that passes P reads on into the next lap.
void lap_walk_keys(SparseCount& sparse) {
  const StepTwoWalks& walks = sparse.s.antidiagonal_walks;
  const int64_t period = walks.period(), widest = widest_window(sparse.w, sparse.h);
  // A key lies below P <= W - 1 < 2^31, so key + P < 2^32 fits the 32-bit keys.
  assert(period < int64_t{1} << 31);
  for (int orbit = 0; orbit < 2; ++orbit) {
    const std::span<const uint32_t> keys = walks.keys(orbit);
    const auto again = static_cast<std::size_t>(count_below(keys, widest));
    std::vector<uint32_t>& lapped = sparse.s.walk_keys_lapped[orbit];
    lapped.resize(keys.size() + again);
    std::copy(keys.begin(), keys.end(), lapped.begin());
    std::transform(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(again),
                   lapped.begin() + static_cast<std::ptrdiff_t>(keys.size()),
                   [&](uint32_t key) { return static_cast<uint32_t>(key + period); });
    sparse.s.walk_keys_lapped_index[orbit].build(lapped);
  }
}

// For through ranks: each orbit's walk keys.
void index_walk_keys(SparseCount& sparse) {
  for (int orbit = 0; orbit < 2; ++orbit) {
    sparse.s.walk_keys_index[orbit].build(sparse.s.antidiagonal_walks.keys(orbit));
  }
}

int64_t columns_through(SparseCount& sparse, LastLap last_lap) {
  split_diagonals_by_parity(sparse);
  if (last_lap == LastLap::by_window) {
    lap_walk_keys(sparse);
  } else {
    index_walk_keys(sparse);
  }
  const ColumnWalks walks(sparse, last_lap);
  return sparse.sum_over_columns([&](int64_t x) { return walks.column(x); });
}

}  // namespace

// m = n mod P for the walks over A of n = full or full + 1 steps, full = H / (W + 1).
int64_t widest_window(int64_t width, int64_t height) {
  const int64_t period = StepTwoWalks::period_of(width - 1), full = height / (width + 1);
  return std::max(full % period, (full + 1) % period);
}

int64_t columns_through_ranks(SparseCount& sparse) {
  return columns_through(sparse, LastLap::by_ranks);
}

int64_t columns_through_windows(SparseCount& sparse) {
  return columns_through(sparse, LastLap::by_window);
}

}  // namespace freecells
