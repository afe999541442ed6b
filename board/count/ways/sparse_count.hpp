// One case's sparse count: the free cells without visiting the board, in time independent of
// W and H. This is what every way shares: the sets read in ascending order, their membership
// tests, the walks over A, |U| and the residue arithmetic. The ways themselves, each a sum
// over the marked lines of one kind, are in this room, one file per family (line_sums.hpp).
//
// Let U be the cells whose two residues are unmarked. Then
//   free = |U| - sum over x in C of |U in column x| - sum over y in R of |U in row y, off C|
// and |U| = W*H - |cells on D| - |cells on A| + |cells on both|.
// A cell's number m = (y-1)W + x satisfies m == x - y + 1 (mod W+1) and m == x + y - 1
// (mod W-1). As W+1 == 2 (mod W-1) and -(W-1) == 2 (mod W+1), walking the cells of one
// residue class of either modulus moves the other residue by 2 a step (see StepTwoWalks).
//
// Cost: prepare O(K log K); |U| O(|D| log K). Each way's cost is in its file and its row of
// the cost model's table (way_table.cpp). Worst case O(K^2 log K), as three-set counts
// are 3SUM-like; the merges take the K^2 steps 8 or 16 at a time where the processor compares
// 8 or 16 values with 16 at once.
//
// Tested: every way forced in tests/board_test.cpp and tests/board_shapes_test.cpp, on sides
// up to 2147483647 against the line reference; fuzz/board_fuzz.cpp.
#pragma once

#include <cassert>
#include <cstdint>
#include <span>

#include "board/count/count.hpp"
#include "board/count/count_scratch.hpp"
#include "board/count/kernels/merges/sorted_merge.hpp"
#include "board/count/ways/residue_counts.hpp"
#include "board/residue.hpp"

namespace freecells {

class SparseCount {
 public:
  SparseCount(const Marks& case_marks, CountScratch& case_scratch, const LineShare& line_share)
      : marks(case_marks),
        share(line_share),
        scratch(case_scratch),
        s(case_scratch.sparse),
        w(case_marks.width),
        h(case_marks.height),
        q1(w + 1),
        q2(w - 1) {}

  // Reads the sets in ascending order and builds what every way needs: the membership tests
  // and the walks over A (sparse_count.cpp).
  void prepare();

  // |U| over the whole board (sparse_count.cpp).
  int64_t unmarked_residue_cells() const;

  const Marks& marks;
  const LineShare& share;  // the marked lines the ways sum over
  CountScratch& scratch;
  SparseScratch& s;
  const int64_t w, h;
  const int64_t q1, q2;  // the moduli W + 1 and W - 1
  // D and A ascending, from prepare: the sets' own arrays where they are sorted arrays, else
  // copies in s.
  std::span<const uint32_t> d, a;

  // The sum of f(x) over the marked columns x of the share, and of f(y) over its marked rows.
  template <class F>
  int64_t sum_over_columns(F&& f) const {
    return sum_over(marks.columns, share.columns_from, share.columns_to, f);
  }
  template <class F>
  int64_t sum_over_rows(F&& f) const {
    return sum_over(marks.rows, share.rows_from, share.rows_to, f);
  }

  int64_t diagonal(int64_t x, int64_t y) const { return residue(x - y + 1, q1); }
  int64_t antidiagonal(int64_t x, int64_t y) const { return residue(x + y - 1, q2); }
  bool on_d(int64_t r) const { return s.on_diagonals.contains(static_cast<uint32_t>(r)); }
  bool on_a(int64_t r) const { return s.on_antidiagonals.contains(static_cast<uint32_t>(r)); }
  bool on_c(int64_t x) const { return s.on_columns.contains(static_cast<uint32_t>(x - 1)); }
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
  static int64_t first_number(int64_t r, int64_t q) { return r == 0 ? q : r; }

  // Members of a set met along the walk s0, s0 + 2, ... of `length` steps. Most walks on
  // boards not much taller than wide have length 0 or 1: one membership test.
  static int64_t along_walk(const Membership& on, const StepTwoWalks& walks, int64_t s0,
                            int64_t length) {
    if (length <= 1) return length == 1 && on.contains(static_cast<uint32_t>(s0));
    return walks.count(s0, length);
  }

  // |U in column x| less |on both|: H - |on D| - |on A|, by residue. Down the column, the
  // diagonal residue x + 1 - y falls by 1 a row and the antidiagonal residue rises by 1.
  int64_t column_by_residues_without_both(int64_t x) const {
    // Rows y = 1..H have diagonal residues x, x - 1, ..., x - H + 1: the range from
    // x - H + 1 == x - (H mod q1) + 1 upwards. Their antidiagonal residues x, x + 1, ...,
    // x + H - 1 are the range from x upwards.
    const int64_t on_d_cells = count_along(d, q1, residue(x - h % q1 + 1, q1), h);
    const int64_t on_a_cells = count_along(a, q2, residue(x, q2), h);
    return h - on_d_cells - on_a_cells;
  }

  // The sum of f over a set's lines with values in [from, to), numbered from 1.
  template <class F>
  static int64_t sum_over(const MarkSet& lines, uint64_t from, uint64_t to, F&& f) {
    int64_t sum = 0;
    // v - from wraps far above to - from where v < from: one comparison for both ends.
    lines.for_each([&](uint32_t v) {
      if (v - from < to - from) sum += f(int64_t{v} + 1);
    });
    return sum;
  }

  // The stored values [first, last) read as value + offset, in 32-bit arithmetic (an offset
  // may be negative mod 2^32 where every value + offset is >= 0).
  static ShiftedList shifted(const uint32_t* first, const uint32_t* last, int64_t offset) {
    return {first, static_cast<std::size_t>(last - first), static_cast<uint32_t>(offset)};
  }
};

}  // namespace freecells
