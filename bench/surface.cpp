// freecells_surface K SIDE... [--single-run-after SECONDS] [--estimate-only] [--retime CELLS
// ROUNDS]: the cost surface at K pieces. For every board W x H with W and H among the given sides,
// and for the largest board (first and last), one case of K pieces drawn as freecells_gen draws
// them (same seed, same boards) is marked and counted as the program does it (Board: reset, mark,
// result), and the median of 3 runs is taken (one run where the first passes SECONDS, default 10).
// Prints one line a board:
//   W H K seconds estimate ns_per_unit method
// where estimate is the cost model's units for the method it picks ("-" where the board is
// settled without one) and ns_per_unit = seconds / estimate. bench/surface draws the maps.
// --estimate-only skips the runs (seconds and ns_per_unit print as 0): the model's view of a
// scan in a moment, to find the cells worth timing first.
// --retime CELLS ROUNDS then times the CELLS slowest boards again, in ROUNDS rounds of the
// largest square followed by each of them, and prints one line for each:
//   retime W H K ratio seconds square_seconds
// where ratio is the median over the rounds of the cell's time over the square's of its round,
// and the times are the medians. On a shared machine a slow spell of a few seconds moves a
// scan's single cell by 20% or more; the rounds put it on both sides of the comparison.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#include "board/board.hpp"
#include "board/count/cost/count_costs.hpp"
#include "board/count/count.hpp"
#include "board/set_board.hpp"

namespace {

using namespace freecells;

struct Piece {
  int32_t x, y;
};

std::vector<Piece> pieces_for(int64_t w, int64_t h, int64_t k) {
  std::mt19937_64 rng(1);
  std::uniform_int_distribution<int64_t> column(1, w), row(1, h);
  std::vector<Piece> pieces(static_cast<std::size_t>(k));
  for (Piece& p : pieces) {
    p.x = static_cast<int32_t>(column(rng));
    p.y = static_cast<int32_t>(row(rng));
  }
  return pieces;
}

double seconds_of_case(Board& board, int32_t w, int32_t h, const std::vector<Piece>& pieces,
                       int64_t& result) {
  const auto start = std::chrono::steady_clock::now();
  board.reset(w, h);
  for (const Piece& p : pieces) board.mark(p.x, p.y);
  result = board.result();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double single_run_after = 10;
bool estimate_only = false;

struct Cell {
  int32_t w, h;
  double seconds;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Cell measure(Board& board, int32_t w, int32_t h, int64_t k) {
  const std::vector<Piece> pieces = pieces_for(w, h, k);
  int64_t result = 0;
  std::vector<double> runs{estimate_only ? 0.0 : seconds_of_case(board, w, h, pieces, result)};
  if (!estimate_only && runs[0] <= single_run_after) {
    for (int i = 0; i < 2; ++i) runs.push_back(seconds_of_case(board, w, h, pieces, result));
  }
  const double seconds = median(runs);

  // The cost model's view of the same board.
  SetBoard sets;
  sets.reset(w, h);
  for (const Piece& p : pieces) sets.mark(p.x, p.y);
  const Marks& marks = sets.marks();
  if (int64_t{w} * h <= 64 || settled_count(marks) >= 0) {
    std::printf("%d %d %lld %.6f - - settled\n", w, h, static_cast<long long>(k), seconds);
  } else {
    const CountCosts costs = estimate_costs(marks);
    const bool sweep = costs.row_sweep <= costs.sparse_sets;
    const int64_t units = sweep ? costs.row_sweep : costs.sparse_sets;
    char method[96];
    if (sweep) {
      std::snprintf(method, sizeof method, "row-sweep");
    } else {
      std::snprintf(method, sizeof method, "columns-%s/rows-%s", way_row(costs.ways.columns).name,
                    way_row(costs.ways.rows).name);
      for (char* c = method; *c; ++c) *c = *c == ' ' ? '-' : *c;
    }
    std::printf("%d %d %lld %.6f %lld %.3f %s\n", w, h, static_cast<long long>(k), seconds,
                static_cast<long long>(units), seconds * 1e9 / static_cast<double>(units), method);
  }
  std::fflush(stdout);
  return {w, h, seconds};
}

// The slowest `cells` of the scan timed again in `rounds` rounds, each the largest square and
// then every one of them once.
void retime(Board& board, std::vector<Cell> scanned, int64_t k, std::size_t cells, int rounds) {
  std::sort(scanned.begin(), scanned.end(),
            [](const Cell& a, const Cell& b) { return a.seconds > b.seconds; });
  scanned.resize(std::min(cells, scanned.size()));
  const int32_t side = 2147483647;
  const std::vector<Piece> square_pieces = pieces_for(side, side, k);
  std::vector<std::vector<Piece>> pieces;
  for (const Cell& c : scanned) pieces.push_back(pieces_for(c.w, c.h, k));
  std::vector<double> squares;
  std::vector<std::vector<double>> times(scanned.size()), ratios(scanned.size());
  int64_t result = 0;
  for (int round = 0; round < rounds; ++round) {
    squares.push_back(seconds_of_case(board, side, side, square_pieces, result));
    for (std::size_t i = 0; i < scanned.size(); ++i) {
      times[i].push_back(seconds_of_case(board, scanned[i].w, scanned[i].h, pieces[i], result));
      ratios[i].push_back(times[i].back() / squares.back());
    }
  }
  for (std::size_t i = 0; i < scanned.size(); ++i) {
    std::printf("retime %d %d %lld %.4f %.6f %.6f\n", scanned[i].w, scanned[i].h,
                static_cast<long long>(k), median(ratios[i]), median(times[i]), median(squares));
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: freecells_surface K SIDE...\n");
    return 2;
  }
  const int64_t k = std::atoll(argv[1]);
  std::vector<int32_t> sides;
  std::size_t retime_cells = 0;
  int retime_rounds = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--single-run-after" && i + 1 < argc) {
      single_run_after = std::atof(argv[++i]);
    } else if (std::string_view(argv[i]) == "--estimate-only") {
      estimate_only = true;
    } else if (std::string_view(argv[i]) == "--retime" && i + 2 < argc) {
      retime_cells = static_cast<std::size_t>(std::atol(argv[++i]));
      retime_rounds = std::atoi(argv[++i]);
    } else {
      sides.push_back(static_cast<int32_t>(std::atol(argv[i])));
    }
  }
  Board board;
  // The largest square first and last, as the reference (bench/surface takes the faster).
  measure(board, 2147483647, 2147483647, k);
  std::vector<Cell> scanned;
  for (const int32_t w : sides) {
    for (const int32_t h : sides) scanned.push_back(measure(board, w, h, k));
  }
  measure(board, 2147483647, 2147483647, k);
  if (!estimate_only && retime_cells > 0) retime(board, scanned, k, retime_cells, retime_rounds);
  return 0;
}
