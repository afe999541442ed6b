// One case's sparse count: the free cells without visiting the board, in time independent of
// W and H. Internal to board/count: count_by_sparse_sets (sparse.cpp) runs it with the ways
// that ways.cpp tables.
//
// Let U be the cells whose two residues are unmarked. Then
//   free = |U| - sum over x in C of |U in column x| - sum over y in R of |U in row y, off C|
// and |U| = W*H - |cells on D| - |cells on A| + |cells on both|.
// A cell's number m = (y-1)W + x satisfies m == x - y + 1 (mod W+1) and m == x + y - 1
// (mod W-1). As W+1 == 2 (mod W-1) and -(W-1) == 2 (mod W+1), walking the cells of one
// residue class of either modulus moves the other residue by 2 a step (see StepTwoWalks).
//
// Cost: O(K log K) for |U|; per marked column min(H, min(|D|, |A|) log K) set look-ups, or
// for columns no longer than W + 1 a merge of |D| + |A| values, and for any column passes
// over them (through ranks, through windows); per marked row
// min(W, |D| + 2|A|) set look-ups, or merges of 2(|D| + |A| + |C|) values. Worst case
// O(K^2 log K), as three-set counts are 3SUM-like; the merges make each of the K^2 steps a
// fraction of a nanosecond where the processor compares 16 values with 16 at once.
//
// Tested: every way forced in tests/board_test.cpp and tests/board_shapes_test.cpp, on sides
// up to 2147483647 against the line reference; fuzz/board_fuzz.cpp.
#pragma once

#include <algorithm>
#include <cassert>
#include <span>

#include "board/count/count.hpp"
#include "board/count/rank_sums.hpp"
#include "board/count/sorted_merge.hpp"
#include "board/count/ways.hpp"
#include "board/residue.hpp"

namespace freecells {

class SparseCount {
 public:
  SparseCount(const Marks& marks, CountScratch& scratch)
      : m_(marks),
        scratch_(scratch),
        s_(scratch.sparse),
        w_(marks.width),
        h_(marks.height),
        q1_(w_ + 1),
        q2_(w_ - 1) {}

  // Reads the sets in ascending order and builds what every way needs: the membership tests
  // and the walks over A.
  void prepare() {
    d_ = m_.diagonals.ascending(s_.diagonals);
    a_ = m_.antidiagonals.ascending(s_.antidiagonals);
    s_.on_columns.build(m_.columns);
    s_.on_diagonals.build(m_.diagonals);
    s_.on_antidiagonals.build(m_.antidiagonals);
    // Walks over A: one for each r in D for |U|, and for each marked column through D.
    s_.antidiagonal_walks.build(m_.antidiagonals, q2_,
                                static_cast<int64_t>(d_.size()) * (int64_t{m_.columns.size()} + 1));
  }

  // |U| over the whole board. The cells on residue r of D are the numbers m <= W*H with
  // m == r (mod W+1); walking them, m mod (W-1) starts at first(r) and moves by 2.
  int64_t unmarked_residue_cells() const {
    const int64_t n = w_ * h_;
    // Cell numbers 1..n: the ranges start at residue 1 (q1, q2 >= 2).
    const int64_t on_d_cells = count_along(d_, q1_, 1, n);
    const int64_t on_a_cells = count_along(a_, q2_, 1, n);
    const StepsUpTo cells_on_class(n, q1_);
    int64_t on_both = 0;
    for (const uint32_t r : d_) {
      const int64_t start = first(r, q1_);
      on_both += along_walk(s_.on_antidiagonals, s_.antidiagonal_walks, start % q2_,
                            cells_on_class.from(start));
    }
    return n - on_d_cells - on_a_cells + on_both;
  }

  // The ways (ways.cpp). Each is the sum over the marked columns of |U in column x|, or over
  // the marked rows of |U in row y, off C|, and builds what only it needs first. The lines
  // whose count is a loop are counted out of line, which gives the loop registers of its
  // own (inlined into the sum, through D took 6% longer on 10^5 x 10^7 with K = 10^4).
  int64_t columns_by_windows() { return marked_columns_by_windows(m_, scratch_.column_windows); }
  int64_t columns_cell_by_cell() {
    return sum_over(m_.columns, [&](int64_t x) { return column_cell_by_cell(x); });
  }
  int64_t columns_by_merges() {
    assert(h_ <= q1_);  // a column meets each residue of D at most once
    reflect_diagonals();
    return sum_over(m_.columns, [&](int64_t x) { return column_by_merges(x); });
  }
  int64_t columns_through_diagonals() {
    return sum_over(m_.columns, [&](int64_t x) { return column_through_diagonals(x); });
  }
  int64_t columns_through_ranks() {
    split_diagonals_by_parity();
    return sum_over(m_.columns, [&](int64_t x) { return column_through_ranks(x); });
  }
  // Through windows: the wider of a column's two window widths on a W x H board (W >= 3),
  // m = n mod P for the walks over A of n = full or full + 1 steps, full = H / (W + 1).
  static int64_t widest_window(int64_t width, int64_t height) {
    const int64_t period = StepTwoWalks::period_of(width - 1), full = height / (width + 1);
    return std::max(full % period, (full + 1) % period);
  }
  int64_t columns_through_windows() {
    split_diagonals_by_parity();
    lap_walk_keys();
    by_windows_ = true;
    return sum_over(m_.columns, [&](int64_t x) { return column_through_ranks(x); });
  }
  int64_t columns_through_antidiagonals() {
    // Walks over D, which only this way needs (a million pieces keep 4 MB of walk keys).
    s_.diagonal_walks.build(m_.diagonals, q1_,
                            static_cast<int64_t>(a_.size()) * int64_t{m_.columns.size()});
    return sum_over(m_.columns, [&](int64_t x) { return column_through_antidiagonals(x); });
  }
  int64_t rows_by_windows() { return marked_rows_by_windows(m_, scratch_.row_windows); }
  int64_t rows_cell_by_cell() {
    return sum_over(m_.rows, [&](int64_t y) { return row_cell_by_cell(y); });
  }
  int64_t rows_by_merges() {
    c_ = m_.columns.ascending(s_.column_numbers);
    return sum_over(m_.rows, [&](int64_t y) { return row_by_merges(y); });
  }
  int64_t rows_by_residues() {
    return sum_over(m_.rows, [&](int64_t y) { return row_by_residues(y); });
  }

 private:
  // The sum of f over a set's lines, numbered from 1.
  template <class F>
  static int64_t sum_over(const MarkSet& lines, F&& f) {
    int64_t sum = 0;
    lines.for_each([&](uint32_t v) { sum += f(int64_t{v} + 1); });
    return sum;
  }

  int64_t diagonal(int64_t x, int64_t y) const { return residue(x - y + 1, q1_); }
  int64_t antidiagonal(int64_t x, int64_t y) const { return residue(x + y - 1, q2_); }
  bool on_d(int64_t r) const { return s_.on_diagonals.contains(static_cast<uint32_t>(r)); }
  bool on_a(int64_t r) const { return s_.on_antidiagonals.contains(static_cast<uint32_t>(r)); }
  bool on_c(int64_t x) const { return s_.on_columns.contains(static_cast<uint32_t>(x - 1)); }
  bool in_u(int64_t x, int64_t y) const {
    return !on_d(diagonal(x, y)) && !on_a(antidiagonal(x, y));
  }

  // Division-free residues for the inner loops, which run up to K^2 times:
  // wrap_up(a, q) = a mod q taken in 1..q, for a in (-q, q];
  // lift(a, q) = a mod q, for a in [-q, q);
  // reduce(a, q) = a mod q, for a >= 0 (divides only when a >= 3q, which needs tiny q).
  static int64_t wrap_up(int64_t a, int64_t q) {
    assert(-q < a && a <= q);
    return a <= 0 ? a + q : a;
  }
  static int64_t lift(int64_t a, int64_t q) {
    assert(-q <= a && a < q);
    return a < 0 ? a + q : a;
  }
  static int64_t reduce(int64_t a, int64_t q) {
    assert(a >= 0);
    if (a >= q) a -= q;
    if (a >= q) a -= q;
    return a < q ? a : a % q;
  }

  // How many of start, start + q, start + 2q, ... are at most n, for 1 <= start <= q: with
  // n = full q + rest, full of them, plus one when start <= rest.
  struct StepsUpTo {
    StepsUpTo(int64_t n, int64_t q) : modulus(q), full(n / q), rest(n % q) {}
    int64_t from(int64_t start) const {
      assert(1 <= start && start <= modulus);
      return full + (start <= rest);
    }
    int64_t modulus, full, rest;
  };

  // The first number >= 1 that is == r (mod q).
  static int64_t first(int64_t r, int64_t q) { return r == 0 ? q : r; }

  // Members of a set met along the walk s0, s0 + 2, ... of `length` steps. Most walks on
  // boards not much taller than wide have length 0 or 1: one membership test.
  static int64_t along_walk(const Membership& on, const StepTwoWalks& walks, int64_t s0,
                            int64_t length) {
    if (length <= 1) return length == 1 && on.contains(static_cast<uint32_t>(s0));
    return walks.count(s0, length);
  }

  // |U in column x| = H - |on D| - |on A| + |on both|, by residue. Down the column, the
  // diagonal residue x + 1 - y falls by 1 a row and the antidiagonal residue rises by 1.
  int64_t column_by_residues_without_both(int64_t x) const {
    // Rows y = 1..H have diagonal residues x, x - 1, ..., x - H + 1: the range from
    // x - H + 1 == x - (H mod q1) + 1 upwards. Their antidiagonal residues x, x + 1, ...,
    // x + H - 1 are the range from x upwards.
    const int64_t on_d_cells = count_along(d_, q1_, residue(x - h_ % q1_ + 1, q1_), h_);
    const int64_t on_a_cells = count_along(a_, q2_, residue(x, q2_), h_);
    return h_ - on_d_cells - on_a_cells;
  }

  // For r in D the column's rows are y0, y0 + (W+1), ... with y0 == x + 1 - r (mod W+1) in
  // 1..W+1; each step adds W+1 == 2 (mod W-1) to the antidiagonal residue.
  [[gnu::noinline]] int64_t column_through_diagonals(int64_t x) const {
    const StepsUpTo rows_from(h_, q1_);
    int64_t on_both = 0;
    for (const uint32_t r : d_) {
      const int64_t y0 = wrap_up(x + 1 - r, q1_);  // x + 1 - r lies in (-(W+1), W+1]
      on_both += along_walk(s_.on_antidiagonals, s_.antidiagonal_walks, reduce(x + y0 - 1, q2_),
                            rows_from.from(y0));
    }
    return column_by_residues_without_both(x) + on_both;
  }

  // For r in A the column's rows are y0, y0 + (W-1), ... with y0 == r - x + 1 (mod W-1) in
  // 1..W-1; each step adds -(W-1) == 2 (mod W+1) to the diagonal residue x - y + 1.
  [[gnu::noinline]] int64_t column_through_antidiagonals(int64_t x) const {
    const StepsUpTo rows_from(h_, q2_);
    const int64_t base = x % q2_;
    int64_t on_both = 0;
    for (const uint32_t r : a_) {
      const int64_t y0 = wrap_up(r - base + 1, q2_);  // r - base + 1 lies in (-(W-1), W-1]
      on_both += along_walk(s_.on_diagonals, s_.diagonal_walks, lift(x - y0 + 1, q1_),
                            rows_from.from(y0));  // x - y0 + 1 lies in [3 - W, W]
    }
    return column_by_residues_without_both(x) + on_both;
  }

  // column_through_diagonals with the walks over A counted together (through ranks, and
  // through windows where by_windows_ is set: see ranks_of_run). Walk r starts at
  // s = (x + y0 - 1) mod (W-1) = (t - r) mod (W-1), where t = 2x for r <= x and t = 2x + 2
  // for r > x (as W + 1 == 2 (mod W-1)), and is full or full + 1 steps long. Split into
  // stretches where t - r lies in one [k(W-1), (k+1)(W-1)), into the two parities of r, and
  // where the length changes, the walks' start keys are K0 - (r >> 1) for one K0 and one
  // orbit, so the r of a run in D, read downwards, give ascending keys: one pass over the
  // run and the orbit's keys counts all its walks (rank_sums.hpp). At most 2 segments x 3
  // stretches x 2 lengths x 2 parities runs: O(|D| + |A|) a column, whatever H.
  [[gnu::noinline]] int64_t column_through_ranks(int64_t x) const {
    const int64_t full = h_ / q1_, rest = h_ % q1_;  // a walk has full + (y0 <= rest) steps
    const int64_t on_both = ranks_of_segment(0, x, 2 * x, x + 1 - rest, full) +
                            ranks_of_segment(x + 1, w_, 2 * x + 2, x + w_ + 2 - rest, full);
    return column_by_residues_without_both(x) + on_both;
  }

  // The walks of r in D within [lo, hi], starting at (t - r) mod (W-1), full + 1 steps long
  // for r >= longer and full steps below.
  int64_t ranks_of_segment(int64_t lo, int64_t hi, int64_t t, int64_t longer, int64_t full) const {
    const int64_t split = std::clamp(longer, lo, hi + 1);
    return ranks_of_stretches(lo, split - 1, t, full) + ranks_of_stretches(split, hi, t, full + 1);
  }

  // The walks of r in D within [lo, hi], starting at (t - r) mod (W-1), n steps long.
  int64_t ranks_of_stretches(int64_t lo, int64_t hi, int64_t t, int64_t n) const {
    if (lo > hi || n == 0) return 0;
    assert(t - hi > -q2_);
    int64_t sum = 0;
    // t - r runs over [t - hi, t - lo]; on stretch k, s = c - r with c = t - k(W-1).
    for (int64_t k = (t - hi + q2_) / q2_ - 1; k * q2_ <= t - lo; ++k) {
      const int64_t c = t - k * q2_;
      const int64_t r_lo = std::max(lo, c - q2_ + 1), r_hi = std::min(hi, c);
      sum += ranks_of_run(r_lo, r_hi, c, 0, n) + ranks_of_run(r_lo, r_hi, c, 1, n);
    }
    return sum;
  }

  // The walks of r in D of parity p within [lo, hi], starting at s = c - r in [0, W-1), n
  // steps long. s has one parity, so one orbit, and key(s) = K0 - (r >> 1); the walk meets the
  // members whose keys lie in [key, key + n) taken mod P (as StepTwoWalks::count).
  int64_t ranks_of_run(int64_t lo, int64_t hi, int64_t c, int p, int64_t n) const {
    const std::span<const uint32_t> halves = s_.diagonal_halves[p];
    const auto at_least = [&](int64_t h) { return halves.data() + count_below(halves, h); };
    // r = 2h + p in [lo, hi]: h from ceil((lo - p) / 2) to floor((hi - p) / 2).
    const uint32_t* first = at_least((lo - p + 1) >> 1);
    const uint32_t* last = at_least(((hi - p) >> 1) + 1);
    if (first == last) return 0;
    const StepTwoWalks& walks = s_.antidiagonal_walks;
    const int64_t parity = (c - p) & 1;  // of s
    // Keys: s / 2 for even s and (s + q) / 2 for odd s where q is odd; floor(s / 2) in the
    // orbit of s's parity where q is even.
    const int orbit = walks.odd() ? 0 : static_cast<int>(parity);
    const int64_t k0 = (c - p - parity) / 2 + (walks.odd() && parity == 1 ? (q2_ + 1) / 2 : 0);
    const std::span<const uint32_t> keys = walks.keys(orbit);
    const int64_t members = static_cast<int64_t>(keys.size()), period = walks.period();
    const int64_t laps = n / period, m = n % period;
    int64_t met = laps * members * (last - first);
    if (m == 0) return met;
    // Through windows: the keys key, ..., key + m - 1, read on past P into the next lap.
    if (by_windows_) {
      return met + sum_of_window_counts(s_.walk_keys_lapped[orbit], first, last, k0,
                                        static_cast<uint32_t>(m));
    }
    // Each walk: below(key + m) - below(key), or where key + m passes P,
    // members - below(key) + below(key + m - P); key + m <= P for h >= k0 + m - P.
    const uint32_t* unwrapped = std::clamp(at_least(k0 + m - period), first, last);
    met -= sum_of_ranks(keys, first, last, k0);
    met += sum_of_ranks(keys, unwrapped, last, k0 + m);
    met += members * (unwrapped - first) + sum_of_ranks(keys, first, unwrapped, k0 + m - period);
    return met;
  }

  // For through windows: each orbit's walk keys, then those below the wider window width
  // again, raised by P, so that a window that passes P reads on into the next lap.
  void lap_walk_keys() {
    const StepTwoWalks& walks = s_.antidiagonal_walks;
    const int64_t period = walks.period(), widest = widest_window(w_, h_);
    for (int orbit = 0; orbit < 2; ++orbit) {
      const std::span<const uint32_t> keys = walks.keys(orbit);
      const auto again = static_cast<std::size_t>(count_below(keys, widest));
      std::vector<uint32_t>& lapped = s_.walk_keys_lapped[orbit];
      lapped.resize(keys.size() + again);
      std::copy(keys.begin(), keys.end(), lapped.begin());
      std::transform(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(again),
                     lapped.begin() + static_cast<std::ptrdiff_t>(keys.size()),
                     [&](uint32_t key) { return static_cast<uint32_t>(key + period); });
    }
  }

  void split_diagonals_by_parity() {
    std::size_t odd = 0;
    for (const uint32_t r : d_) odd += r & 1;
    s_.diagonal_halves[0].resize(d_.size() - odd);
    s_.diagonal_halves[1].resize(odd);
    uint32_t* next[2] = {s_.diagonal_halves[0].data(), s_.diagonal_halves[1].data()};
    for (const uint32_t r : d_) *next[r & 1]++ = r >> 1;
  }

  [[gnu::noinline]] int64_t column_cell_by_cell(int64_t x) const {
    int64_t count = 0;
    for (int64_t y = 1; y <= h_; ++y) count += in_u(x, y);
    return count;
  }

  // |U in row y, off C| = W - |C union X_D union X_A|, where X_D and X_A are the row's cells
  // on D and on A. Each r in D meets the row once, at x == r + y - 1 (mod W+1), unless that
  // is 0; each r in A at x == r - y + 1 (mod W-1): once, or twice (x = 1 and x = W) when
  // that residue is 1.
  [[gnu::noinline]] int64_t row_by_residues(int64_t y) const {
    // Along row y, x == r + (y-1) (mod W+1) and x == r - (y-1) (mod W-1).
    const int64_t shift1 = (y - 1) % q1_, shift2 = (y - 1) % q2_;
    int64_t marked = static_cast<int64_t>(m_.columns.size());
    for (const uint32_t r : d_) {
      const int64_t x = reduce(r + shift1, q1_);
      marked += x != 0 && !on_c(x);
    }
    const auto count_new = [&](int64_t x) {
      marked += !on_c(x) && !on_d(lift(x - shift1, q1_));  // x - shift1 in [1 - W, W]
    };
    for (const uint32_t r : a_) {
      const int64_t x = wrap_up(r - shift2, q2_);  // r - shift2 lies in (-(W-1), W-1)
      count_new(x);
      if (x == 1) count_new(w_);
    }
    return w_ - marked;
  }

  // For the column merges: the reflected residues W + 1 - r for r in D, ascending (see
  // shared_reflected). The row merges read C, ascending, as x = c + 1.
  void reflect_diagonals() {
    s_.diagonals_reflected.resize(d_.size());
    std::transform(d_.rbegin(), d_.rend(), s_.diagonals_reflected.begin(),
                   [&](uint32_t r) { return static_cast<uint32_t>(q1_ - r); });
  }

  // The stored values [first, last) read as value + offset, in 32-bit arithmetic (an offset
  // may be negative mod 2^32 where every value + offset is >= 0).
  static ShiftedList shifted(const uint32_t* first, const uint32_t* last, int64_t offset) {
    return {first, static_cast<std::size_t>(last - first), static_cast<uint32_t>(offset)};
  }

  // row_by_residues with the row's cells as ascending lists, merged with C and each other:
  // |C union X_D union X_A| = |C| + |X_D| - |X_D & C| + |X_A| - |X_A & C| - |X_A & X_D|
  // + |X_A & X_D & C|. Each of X_D and X_A is a sorted residue set shifted, in two pieces of
  // ascending values; the few cells of X_A & X_D are looked up in C one by one.
  int64_t row_by_merges(int64_t y) const {
    const int64_t shift1 = (y - 1) % q1_, shift2 = (y - 1) % q2_;
    const uint32_t* d = d_.data();
    const uint32_t* d_end = d + d_.size();
    const uint32_t* a = a_.data();
    const uint32_t* a_end = a + a_.size();
    // X_D: r + shift1 - q1 for r >= q1 - shift1 (the smaller values), r + shift1 for the rest.
    const uint32_t* d_wraps = std::lower_bound(d, d_end, q1_ - shift1);
    ShiftedList cells_on_d[2] = {shifted(d_wraps, d_end, shift1 - q1_),
                                 shifted(d, d_wraps, shift1)};
    ShiftedList& smallest = cells_on_d[0].size != 0 ? cells_on_d[0] : cells_on_d[1];
    if (smallest.size != 0 && smallest.stored[0] + smallest.offset == 0) {  // x = 0: no cell
      ++smallest.stored;
      --smallest.size;
    }
    // X_A without its cell W: a - shift2 for a > shift2, a - shift2 + q2 (the larger values)
    // for the rest.
    const uint32_t* a_wraps = std::upper_bound(a, a_end, shift2);
    const ShiftedList cells_on_a[2] = {shifted(a_wraps, a_end, -shift2),
                                       shifted(a, a_wraps, q2_ - shift2)};
    const ShiftedList columns = shifted(c_.data(), c_.data() + c_.size(), 1);

    int64_t marked = static_cast<int64_t>(columns.size);
    for (const ShiftedList& cells : {cells_on_d[0], cells_on_d[1], cells_on_a[0], cells_on_a[1]}) {
      marked += static_cast<int64_t>(cells.size) - count_shared(cells, columns).count;
    }
    for (const ShiftedList& on_a_cells : cells_on_a) {
      for (const ShiftedList& on_d_cells : cells_on_d) {
        const SharedValues on_both =
            count_shared(on_a_cells, on_d_cells, [this](uint32_t x) { return on_c(x); });
        marked -= on_both.count - on_both.kept;
      }
    }
    // The residue that meets the row at x = 1 meets it at x = W too.
    if (on_a((shift2 + 1) % q2_)) marked += !on_c(w_) && !on_d(lift(w_ - shift1, q1_));
    return w_ - marked;
  }

  // column_through_diagonals for columns no longer than W + 1, where each r in D meets the
  // column at most once: at row y0 = x + 1 - r for r <= x, and y0 = x + W + 2 - r for r > x,
  // if y0 <= H. The cell's antidiagonal residue is (x + y0 - 1) mod (W-1), that is t mod
  // (W-1) for t = 2x - r or t = 2x + W + 1 - r, which grows as r falls; on each stretch of r
  // where t / (W-1) is fixed, the residues are an ascending list to merge with A.
  int64_t column_by_merges(int64_t x) const {
    assert(h_ <= q1_);
    // r in [x + 1 - H, x] within [0, W], and r in [x + W + 2 - H, W], which starts above x
    // as H <= W + 1.
    int64_t on_both = shared_reflected(2 * x, std::max<int64_t>(0, x + 1 - h_), x);
    on_both += shared_reflected(2 * x + w_ + 1, x + w_ + 2 - h_, w_);
    return column_by_residues_without_both(x) + on_both;
  }

  // #{r in D with lo <= r <= hi : (t0 - r) mod (W-1) in A}, for t0 - hi >= 0. On a stretch,
  // the residues t0 - k q2 - r are the reflected residues q1 - r (ascending as r falls) read
  // with the offset t0 - k q2 - q1.
  int64_t shared_reflected(int64_t t0, int64_t lo, int64_t hi) const {
    if (lo > hi) return 0;
    assert(t0 - hi >= 0);
    const std::span<const uint32_t> d = d_;
    const ShiftedList antidiagonals = shifted(a_.data(), a_.data() + a_.size(), 0);
    int64_t shared = 0;
    // t runs over [t0 - hi, t0 - lo]; the stretch [k q2, (k+1) q2) has residue t - k q2.
    for (int64_t k = (t0 - hi) / q2_; k * q2_ <= t0 - lo; ++k) {
      const int64_t r_lo = std::max(lo, t0 - (k + 1) * q2_ + 1), r_hi = std::min(hi, t0 - k * q2_);
      const uint32_t* first = std::lower_bound(d.data(), d.data() + d.size(), r_lo);
      const uint32_t* last = std::upper_bound(first, d.data() + d.size(), r_hi);
      // D's [first, last) are, reflected, the stretch of the reflected list from here:
      const uint32_t* reflected = s_.diagonals_reflected.data() + (d.data() + d.size() - last);
      shared += count_shared(shifted(reflected, reflected + (last - first), t0 - k * q2_ - q1_),
                             antidiagonals)
                    .count;
    }
    return shared;
  }

  [[gnu::noinline]] int64_t row_cell_by_cell(int64_t y) const {
    int64_t count = 0;
    for (int64_t x = 1; x <= w_; ++x) count += !on_c(x) && in_u(x, y);
    return count;
  }

  const Marks& m_;
  CountScratch& scratch_;
  SparseScratch& s_;
  int64_t w_, h_, q1_, q2_;
  bool by_windows_ = false;  // through ranks counts each walk's last lap as a window
  // D, A and C ascending: the sets' own arrays where they are sorted arrays, else copies in s_.
  std::span<const uint32_t> d_, a_, c_;
};

}  // namespace freecells
