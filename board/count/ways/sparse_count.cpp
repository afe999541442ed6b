// The sparse count with a pair of ways (way_table.hpp): |U| less each marked line kind's
// part, and what every way shares (sparse_count.hpp).
#include "board/count/ways/sparse_count.hpp"

#include "board/count/ways/way_table.hpp"

namespace freecells {

void SparseCount::prepare() {
  d = marks.diagonals.ascending(s.diagonals);
  a = marks.antidiagonals.ascending(s.antidiagonals);
  s.on_columns.build(marks.columns);
  s.on_diagonals.build(marks.diagonals);
  s.on_antidiagonals.build(marks.antidiagonals);
  // Walks over A: one for each r in D for |U|, and for each marked column through D.
  s.antidiagonal_walks.build(marks.antidiagonals, q2,
                             static_cast<int64_t>(d.size()) * (int64_t{marks.columns.size()} + 1));
}

// The cells on residue r of D are the numbers m <= W*H with m == r (mod W+1); walking them,
// m mod (W-1) starts at first_number(r) and moves by 2.
int64_t SparseCount::unmarked_residue_cells() const {
  const int64_t n = w * h;
  // Cell numbers 1..n: the ranges start at residue 1 (q1, q2 >= 2).
  const int64_t on_d_cells = count_along(d, q1, 1, n);
  const int64_t on_a_cells = count_along(a, q2, 1, n);
  const StepsUpTo cells_on_class(n, q1);
  int64_t on_both = 0;
  for (const uint32_t r : d) {
    const int64_t start = first_number(r, q1);
    on_both += along_walk(s.on_antidiagonals, s.antidiagonal_walks, start % q2,
                          cells_on_class.from(start));
  }
  return n - on_d_cells - on_a_cells + on_both;
}

int64_t count_by_sparse_sets(const Marks& marks, const SparseWays& ways, CountScratch& scratch,
                             const LineShare& share) {
  assert(usable(ways, BoardSizes::of(marks)));  // never rerouted to another way
  SparseCount count(marks, scratch, share);
  count.prepare();
  int64_t free = share.unmarked_cells ? count.unmarked_residue_cells() : 0;
  free -= way_row(ways.columns).count(count);
  free -= way_row(ways.rows).count(count);
  return free;
}

}  // namespace freecells
