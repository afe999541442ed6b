// freecells_methods [--copy NAMES] W H K [SEED]: one random board (pieces drawn as freecells_gen
// draws them), counted by the row sweep and by the sparse count with the ways the cost model picks;
// prints each one's estimated cost (the cost model's units), its time, and nanoseconds per
// unit. The cost model's constants come from these ratios: re-measure with bench/calibrate.
// --copy runs the named copies (copy_choice.hpp) in place of the fastest.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/copy_choice.hpp"
#include "bench/random_board.hpp"
#include "board/count/cost/count_costs.hpp"
#include "board/count/count.hpp"
#include "board/count/count_scratch.hpp"
#include "board/set_board.hpp"

int main(int argc, char** argv) {
  using namespace freecells;
  bench::take_copy_option(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: freecells_methods [--copy NAMES] W H K [SEED]\n");
    return 2;
  }
  SetBoard board;
  const auto [w, h, k] = bench::mark_random_board(argc, argv, board);
  const Marks& marks = board.marks();
  if (settled_count(marks) >= 0) return std::puts("settled"), 0;
  const CountCosts costs = estimate_costs(marks);
  CountScratch scratch;
  const auto time = [&](const char* name, int64_t units, auto&& count) {
    if (units == kUnusable || units > 20'000'000'000) {
      std::printf("%-13s %14s\n", name, "-");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    const int64_t free = count();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-13s %14lld units %9.4f s %7.3f ns/unit  free %lld\n", name,
                static_cast<long long>(units), seconds, seconds * 1e9 / static_cast<double>(units),
                static_cast<long long>(free));
  };
  std::printf("%d x %d, K = %lld (sparse: columns %s, rows %s)\n", w, h, static_cast<long long>(k),
              way_row(costs.ways.columns).name, way_row(costs.ways.rows).name);
  time("row sweep", costs.row_sweep, [&] { return count_by_row_sweep(marks, scratch); });
  time("sparse", costs.sparse_sets,
       [&] { return count_by_sparse_sets(marks, costs.ways, scratch); });
  return 0;
}
