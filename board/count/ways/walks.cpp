// The ways by walks: for each residue of one set, the column's cells on it are one walk over
// the other set's residues, of step 2 (residue_counts.hpp).
// - through D: for each r in D, a walk over A (mod W - 1): O(|C| |D|) look-ups, or searches
//   or table reads where the walks are longer than one step (columns longer than W + 1).
// - through A: for each r in A, a walk over D (mod W + 1): O(|C| |A|) likewise.
// Usable on any board; cheapest where one residue set is small.
//
// Tested: forced on every shape of tests/board_shapes_test.cpp (tall boards for the long
// walks, with and without tables) and every small board of tests/board_test.cpp;
// fuzz/board_fuzz.cpp.
#include "board/count/ways/line_sums.hpp"
#include "board/count/ways/sparse_count.hpp"

namespace freecells {

namespace {

// For r in D the column's rows are y0, y0 + (W+1), ... with y0 == x + 1 - r (mod W+1) in
// 1..W+1; each step adds W+1 == 2 (mod W-1) to the antidiagonal residue. Out of line, a
// column's loop gets registers of its own.
[[gnu::noinline]] int64_t column_through_diagonals(const SparseCount& sparse, int64_t x) {
  const int64_t q1 = sparse.q1, q2 = sparse.q2;
  const SparseCount::StepsUpTo rows_from(sparse.h, q1);
  int64_t on_both = 0;
  for (const uint32_t r : sparse.d) {
    const int64_t y0 = SparseCount::wrap_up(x + 1 - r, q1);  // x + 1 - r lies in (-(W+1), W+1]
    on_both += SparseCount::along_walk(sparse.s.on_antidiagonals, sparse.s.antidiagonal_walks,
                                       SparseCount::reduce(x + y0 - 1, q2), rows_from.from(y0));
  }
  return sparse.column_by_residues_without_both(x) + on_both;
}

// For r in A the column's rows are y0, y0 + (W-1), ... with y0 == r - x + 1 (mod W-1) in
// 1..W-1; each step adds -(W-1) == 2 (mod W+1) to the diagonal residue x - y + 1.
[[gnu::noinline]] int64_t column_through_antidiagonals(const SparseCount& sparse, int64_t x) {
  const int64_t q1 = sparse.q1, q2 = sparse.q2;
  const SparseCount::StepsUpTo rows_from(sparse.h, q2);
  const int64_t base = x % q2;
  int64_t on_both = 0;
  for (const uint32_t r : sparse.a) {
    const int64_t y0 = SparseCount::wrap_up(r - base + 1, q2);  // r - base + 1 in (-(W-1), W-1]
    on_both += SparseCount::along_walk(sparse.s.on_diagonals, sparse.s.diagonal_walks,
                                       SparseCount::lift(x - y0 + 1, q1),  // in [3 - W, W]
                                       rows_from.from(y0));
  }
  return sparse.column_by_residues_without_both(x) + on_both;
}

}  // namespace

int64_t columns_through_diagonals(SparseCount& sparse) {
  return sparse.sum_over_columns([&](int64_t x) { return column_through_diagonals(sparse, x); });
}

int64_t columns_through_antidiagonals(SparseCount& sparse) {
  // Walks over D, which only this way needs (a million pieces keep 4 MB of walk keys).
  sparse.s.diagonal_walks.build(
      sparse.marks.diagonals, sparse.q1,
      static_cast<int64_t>(sparse.a.size()) * int64_t{sparse.marks.columns.size()});
  return sparse.sum_over_columns(
      [&](int64_t x) { return column_through_antidiagonals(sparse, x); });
}

}  // namespace freecells
