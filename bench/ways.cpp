// freecells_ways [--copy NAMES] W H K [SEED]: one random board (pieces drawn as freecells_gen draws
// them), and each usable column way and row way of the sparse count timed on its own lines (the
// least of three runs, less the set-up every way shares), beside the cost model's estimate for it
// at this processor's prices: nanoseconds per unit show which way a price misjudges. --copy runs
// the named copies (copy_choice.hpp) in place of the fastest.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/copy_choice.hpp"
#include "bench/random_board.hpp"
#include "board/count/cost/count_costs.hpp"
#include "board/count/count.hpp"
#include "board/count/count_scratch.hpp"
#include "board/count/ways/way_table.hpp"
#include "board/set_board.hpp"

namespace {

using namespace freecells;

// The least of three runs of the sparse count over a share of the lines, in seconds.
double least_seconds(const Marks& marks, const SparseWays& ways, CountScratch& scratch,
                     const LineShare& share) {
  double least = 1e300;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    volatile int64_t sink = count_by_sparse_sets(marks, ways, scratch, share);
    (void)sink;
    least = std::min(
        least, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return least;
}

}  // namespace

int main(int argc, char** argv) {
  bench::take_copy_option(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: freecells_ways [--copy NAMES] W H K [SEED]\n");
    return 2;
  }
  SetBoard board;
  const auto [w, h, k] = bench::mark_random_board(argc, argv, board);
  const Marks& marks = board.marks();
  if (settled_count(marks) >= 0) return std::puts("settled"), 0;
  const BoardSizes sizes = BoardSizes::of(marks);
  CountScratch scratch;
  // Reading the sets and the walks, which every way shares: no line at all.
  const LineShare no_lines{0, 0, 0, 0, false};
  const double shared = least_seconds(marks, {}, scratch, no_lines);
  std::printf(
      "%d x %d, K = %lld: %lld marked columns, %lld marked rows, |D| %lld, |A| %lld; "
      "set-up %.4f s\n",
      w, h, static_cast<long long>(k), static_cast<long long>(sizes.columns),
      static_cast<long long>(sizes.rows), static_cast<long long>(sizes.diagonals),
      static_cast<long long>(sizes.antidiagonals), shared);
  const auto report = [&](const char* kind, const auto& way, int64_t lines, const SparseWays& ways,
                          const LineShare& share) {
    if (!way.usable(sizes)) return;
    const int64_t units = way.setup(sizes) + lines * way.per_line(sizes);
    if (units > 20'000'000'000) return (void)std::printf("%-8s %-16s %14s\n", kind, way.name, "-");
    const double seconds = std::max(0.0, least_seconds(marks, ways, scratch, share) - shared);
    std::printf("%-8s %-16s %14lld units %9.4f s %7.3f ns/unit\n", kind, way.name,
                static_cast<long long>(units), seconds,
                seconds * 1e9 / static_cast<double>(std::max<int64_t>(units, 1)));
  };
  for (const WayRow<ColumnWay>& row : column_ways()) {
    report("columns", row, sizes.columns, {row.way, RowWay::by_residues},
           LineShare{0, UINT64_MAX, 0, 0, false});
  }
  for (const WayRow<RowWay>& row : row_ways()) {
    report("rows", row, sizes.rows, {ColumnWay::cell_by_cell, row.way},
           LineShare{0, 0, 0, UINT64_MAX, false});
  }
  return 0;
}
