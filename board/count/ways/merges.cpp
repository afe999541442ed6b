// The ways by merges: a line's cells on D and on A as ascending lists of residues, whose
// shared values are counted by the merges of kernels/merges/sorted_merge.hpp.
// - columns by merges: a column's cells on D, as antidiagonal residues, merged with A, one lap
//   of W + 1 rows at a time. O(|C| (|D| + |A|) H / (W + 1)). Usable on any board.
// - rows by merges: a row's cells on D and on A merged with C and with each other: three
//   pairs of lists. O(|R| (|D| + |A| + |C|)). Usable on any board.
// Cheapest on large boards with many pieces, where the processor merges 8 or 16 values at once.
//
// Tested: forced on every shape of tests/board_shapes_test.cpp and every small board of
// tests/board_test.cpp; the merges themselves in tests/sorted_merge_test.cpp and
// fuzz/merge_fuzz.cpp.
#include <algorithm>

#include "board/count/ways/line_sums.hpp"
#include "board/count/ways/reflected_merge.hpp"
#include "board/count/ways/sparse_count.hpp"

namespace freecells {

int64_t shared_reflected(const SparseCount& sparse, int64_t t0, int64_t lo, int64_t hi,
                         std::span<const uint32_t> against) {
  const ShiftedList antidiagonals =
      SparseCount::shifted(against.data(), against.data() + against.size(), 0);
  return sum_over_reflected_stretches(sparse, t0, lo, hi, [&](ShiftedList cells) {
    return count_shared(cells, antidiagonals).count;
  });
}

int64_t shared_in_lap(const SparseCount& sparse, int64_t x, int64_t lap_start, int64_t rows_left,
                      std::span<const uint32_t> against) {
  const ShiftedList antidiagonals =
      SparseCount::shifted(against.data(), against.data() + against.size(), 0);
  return sum_over_lap_stretches(sparse, x, lap_start, rows_left, [&](ShiftedList cells) {
    return count_shared(cells, antidiagonals).count;
  });
}

namespace {

// column_through_diagonals (walks.cpp) lap by lap. Each r in D first meets column x at row
// y0 = x + 1 - r for r <= x, and y0 = x + W + 2 - r for r > x (so y0 runs over 1..W + 1), then
// again every W + 1 rows: in lap j at row y0 + j (W + 1), if that is <= H. The cell's
// antidiagonal residue is (x + y - 1) mod (W-1), that is t mod (W-1) for t = 2x - r + j (W+1)
// or t = 2x + W + 1 - r + j (W+1), which grows as r falls; on each stretch of r where
// t / (W-1) is fixed, the residues are an ascending list to merge with A. A column of
// H <= W + 1 is one lap; one just taller adds a lap of a few rows, whose ranges of r the
// searches cut short, so the cost grows with H smoothly (the laps are about H / (W + 1) merges).
int64_t column_by_merges(const SparseCount& sparse, int64_t x) {
  const int64_t q1 = sparse.q1;
  int64_t on_both = 0;
  // rows_left = H - j (W + 1): the rows from lap j's first on; r meets lap j if y0 <= rows_left.
  for (int64_t lap_start = 0, rows_left = sparse.h; rows_left > 0;
       lap_start += q1, rows_left -= q1) {
    on_both += shared_in_lap(sparse, x, lap_start, rows_left, sparse.a);
  }
  return sparse.column_by_residues_without_both(x) + on_both;
}

// row_by_residues (lookups.cpp) with the row's cells as ascending lists, merged with C and
// each other: |C union X_D union X_A| = |C| + |X_D| - |X_D & C| + |X_A| - |X_A & C|
// - |X_A & X_D| + |X_A & X_D & C|. Each of X_D and X_A is a sorted residue set shifted, in
// two pieces of ascending values; the few cells of X_A & X_D are looked up in C one by one.
int64_t row_by_merges(const SparseCount& sparse, std::span<const uint32_t> c, int64_t y) {
  const int64_t w = sparse.w, q1 = sparse.q1, q2 = sparse.q2;
  const int64_t shift1 = (y - 1) % q1, shift2 = (y - 1) % q2;
  const uint32_t* d = sparse.d.data();
  const uint32_t* d_end = d + sparse.d.size();
  const uint32_t* a = sparse.a.data();
  const uint32_t* a_end = a + sparse.a.size();
  // X_D: r + shift1 - q1 for r >= q1 - shift1 (the smaller values), r + shift1 for the rest.
  const uint32_t* d_wraps = std::lower_bound(d, d_end, q1 - shift1);
  ShiftedList cells_on_d[2] = {SparseCount::shifted(d_wraps, d_end, shift1 - q1),
                               SparseCount::shifted(d, d_wraps, shift1)};
  ShiftedList& smallest = cells_on_d[0].size != 0 ? cells_on_d[0] : cells_on_d[1];
  if (smallest.size != 0 && smallest.stored[0] + smallest.offset == 0) {  // x = 0: no cell
    ++smallest.stored;
    --smallest.size;
  }
  // X_A without its cell W: a - shift2 for a > shift2, a - shift2 + q2 (the larger values)
  // for the rest.
  const uint32_t* a_wraps = std::upper_bound(a, a_end, shift2);
  const ShiftedList cells_on_a[2] = {SparseCount::shifted(a_wraps, a_end, -shift2),
                                     SparseCount::shifted(a, a_wraps, q2 - shift2)};
  const ShiftedList columns = SparseCount::shifted(c.data(), c.data() + c.size(), 1);

  int64_t marked = static_cast<int64_t>(columns.size);
  for (const ShiftedList& cells : {cells_on_d[0], cells_on_d[1], cells_on_a[0], cells_on_a[1]}) {
    marked += static_cast<int64_t>(cells.size) - count_shared(cells, columns).count;
  }
  for (const ShiftedList& on_a_cells : cells_on_a) {
    for (const ShiftedList& on_d_cells : cells_on_d) {
      const SharedValues on_both =
          count_shared(on_a_cells, on_d_cells, [&sparse](uint32_t x) { return sparse.on_c(x); });
      marked -= on_both.count - on_both.kept;
    }
  }
  // The residue that meets the row at x = 1 meets it at x = W too.
  if (sparse.on_a((shift2 + 1) % q2)) {
    marked += !sparse.on_c(w) && !sparse.on_d(SparseCount::lift(w - shift1, q1));
  }
  return w - marked;
}

}  // namespace

void reflect_diagonals(SparseCount& sparse) {
  std::vector<uint32_t>& reflected = sparse.s.diagonals_reflected;
  reflected.resize(sparse.d.size());
  std::transform(sparse.d.rbegin(), sparse.d.rend(), reflected.begin(),
                 [&](uint32_t r) { return static_cast<uint32_t>(sparse.q1 - r); });
}

int64_t columns_by_merges(SparseCount& sparse) {
  reflect_diagonals(sparse);
  return sparse.sum_over_columns([&](int64_t x) { return column_by_merges(sparse, x); });
}

int64_t rows_by_merges(SparseCount& sparse) {
  // C ascending, read as x = c + 1.
  const std::span<const uint32_t> c = sparse.marks.columns.ascending(sparse.s.column_numbers);
  return sparse.sum_over_rows([&](int64_t y) { return row_by_merges(sparse, c, y); });
}

}  // namespace freecells
