// The ways by look-ups: each cell of a line, or each residue that meets it, looked up in the
// sets' membership tests.
// - columns by cells: |U in column x| by its H cells, 2 look-ups each: O(|C| H).
// - rows by cells: |U in row y, off C| by its W cells, 3 look-ups each: O(|R| W).
// - rows by residues: by the one or two cells each residue of D and A meets in the row:
//   O(|R| (|D| + 2|A|)).
// Usable on any board; cheapest where the lines are short or the residue sets small.
//
// Tested: forced on every shape of tests/board_shapes_test.cpp and every small board of
// tests/board_test.cpp; fuzz/board_fuzz.cpp.
#include "board/count/ways/line_sums.hpp"
#include "board/count/ways/sparse_count.hpp"

namespace freecells {

namespace {

[[gnu::noinline]] int64_t column_cell_by_cell(const SparseCount& sparse, int64_t x) {
  int64_t count = 0;
  for (int64_t y = 1; y <= sparse.h; ++y) count += sparse.in_u(x, y);
  return count;
}

[[gnu::noinline]] int64_t row_cell_by_cell(const SparseCount& sparse, int64_t y) {
  int64_t count = 0;
  for (int64_t x = 1; x <= sparse.w; ++x) count += !sparse.on_c(x) && sparse.in_u(x, y);
  return count;
}

// |U in row y, off C| = W - |C union X_D union X_A|, where X_D and X_A are the row's cells
// on D and on A. Each r in D meets the row once, at x == r + y - 1 (mod W+1), unless that
// is 0; each r in A at x == r - y + 1 (mod W-1): once, or twice (x = 1 and x = W) when
// that residue is 1.
[[gnu::noinline]] int64_t row_by_residues(const SparseCount& sparse, int64_t y) {
  const int64_t w = sparse.w, q1 = sparse.q1, q2 = sparse.q2;
  // Along row y, x == r + (y-1) (mod W+1) and x == r - (y-1) (mod W-1).
  const int64_t shift1 = (y - 1) % q1, shift2 = (y - 1) % q2;
  int64_t marked = static_cast<int64_t>(sparse.marks.columns.size());
  for (const uint32_t r : sparse.d) {
    const int64_t x = SparseCount::reduce(r + shift1, q1);
    marked += x != 0 && !sparse.on_c(x);
  }
  const auto count_new = [&](int64_t x) {
    // x - shift1 in [1 - W, W]
    marked += !sparse.on_c(x) && !sparse.on_d(SparseCount::lift(x - shift1, q1));
  };
  for (const uint32_t r : sparse.a) {
    const int64_t x = SparseCount::wrap_up(r - shift2, q2);  // r - shift2 lies in (-(W-1), W-1)
    count_new(x);
    if (x == 1) count_new(w);
  }
  return w - marked;
}

}  // namespace

int64_t columns_cell_by_cell(SparseCount& sparse) {
  return sparse.sum_over_columns([&](int64_t x) { return column_cell_by_cell(sparse, x); });
}

int64_t rows_cell_by_cell(SparseCount& sparse) {
  return sparse.sum_over_rows([&](int64_t y) { return row_cell_by_cell(sparse, y); });
}

int64_t rows_by_residues(SparseCount& sparse) {
  return sparse.sum_over_rows([&](int64_t y) { return row_by_residues(sparse, y); });
}

}  // namespace freecells
