// A board case as the tests build it, printable in the program's input format so that a
// failing case can be replayed with `freecells`; every way the board can count it; and the
// reference that can judge it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/board.hpp"
#include "board/count/cost/count_costs.hpp"
#include "board/count/count.hpp"
#include "board/count/count_scratch.hpp"
#include "board/count/ways/way_table.hpp"
#include "board/set_board.hpp"
#include "tests/line_reference.hpp"
#include "tests/reference_board.hpp"

namespace freecells::testing {

struct BoardCase {
  int32_t width;
  int32_t height;
  std::vector<std::pair<int32_t, int32_t>> positions;

  std::string as_input() const {
    std::ostringstream out;
    out << width << ' ' << height << ' ' << positions.size() << '\n';
    for (const auto& [x, y] : positions) out << x << ' ' << y << '\n';
    out << "0 0 0\n";
    return out.str();
  }

  bool on_board(int32_t x, int32_t y) const {
    return x >= 1 && x <= width && y >= 1 && y <= height;
  }
};

// One way to count a case: the product's Board, the set board's own choice, the row sweep,
// or the sparse count with a pair of ways from the tables of board/count/ways/way_table.hpp.
struct NamedPlan {
  enum Method { product, automatic, row_sweep, sparse_sets };
  std::string name;
  Method method;
  SparseWays ways{};
};

// Every plan: one sparse plan for each pair of a column way and a row way, named by their
// rows. A plan runs on a case only where both ways are usable (PlanRunner).
inline std::vector<NamedPlan> every_plan() {
  std::vector<NamedPlan> plans = {{"product board", NamedPlan::product},
                                  {"set board", NamedPlan::automatic},
                                  {"row sweep", NamedPlan::row_sweep}};
  for (const WayRow<ColumnWay>& columns : column_ways()) {
    for (const WayRow<RowWay>& rows : row_ways()) {
      plans.push_back({std::string("sparse, columns ") + columns.name + ", rows " + rows.name,
                       NamedPlan::sparse_sets,
                       {columns.way, rows.way}});
    }
  }
  return plans;
}

// The tests' budget on top of the tables: whether a plan's cost stays small on this case.
// The row sweep walks every row, the cell-by-cell ways walk a marked column's H cells or a
// marked row's W cells, the windows ways read about a line's length in bits a line, and the
// column merges make a few searches for each lap of W + 1 rows.
inline bool affordable(const NamedPlan& plan, const BoardCase& c) {
  constexpr int64_t kBudget = int64_t{1} << 21;
  const int64_t w = c.width, h = c.height, k = static_cast<int64_t>(c.positions.size());
  switch (plan.method) {
    case NamedPlan::product:
    case NamedPlan::automatic:
      return true;
    case NamedPlan::row_sweep:
      return h * (w / 64 + 2) <= kBudget;
    case NamedPlan::sparse_sets: {
      const ColumnWay columns = plan.ways.columns;
      const RowWay rows = plan.ways.rows;
      return (columns != ColumnWay::cell_by_cell || k * h <= kBudget) &&
             (columns != ColumnWay::by_windows || (k + 4) * (h + w) / 64 <= kBudget) &&
             ((columns != ColumnWay::by_merges && columns != ColumnWay::by_merged_laps &&
               columns != ColumnWay::by_shifted_laps && columns != ColumnWay::by_lap_counts) ||
              k * ((h + w) / std::max<int64_t>(w + 1, 1)) <= kBudget / 64) &&
             (rows != RowWay::cell_by_cell || k * w <= kBudget) &&
             (rows != RowWay::by_windows || (k + 4) * w / 64 <= kBudget);
    }
  }
  return false;
}

// The boards the plans run on, reused from case to case as the program reuses its own.
class PlanRunner {
 public:
  // The result by the plan, or nothing where the tables do not let its ways run on the
  // case's board (a plan is never rerouted to another way).
  std::optional<int64_t> result(const BoardCase& c, const NamedPlan& plan) {
    if (plan.method == NamedPlan::product) {
      board_.reset(c.width, c.height);
      for (const auto& [x, y] : c.positions) board_.mark(x, y);
      return board_.result();
    }
    sets_.reset(c.width, c.height);
    for (const auto& [x, y] : c.positions) {
      if (c.on_board(x, y)) sets_.mark(x, y);  // the set board takes positions on the board
    }
    const Marks& marks = sets_.marks();
    int64_t free = settled_count(marks);
    if (free < 0) {
      switch (plan.method) {
        case NamedPlan::row_sweep:
          free = count_by_row_sweep(marks, scratch_);
          break;
        case NamedPlan::sparse_sets: {
          if (!usable(plan.ways, BoardSizes::of(marks))) return std::nullopt;
          free = count_by_sparse_sets(marks, plan.ways, scratch_);
          break;
        }
        case NamedPlan::product:
        case NamedPlan::automatic:
          free = sets_.free_cells();
      }
    }
    return free + 1;
  }

 private:
  Board board_;
  SetBoard sets_;
  CountScratch scratch_;
};

// The result by the rules: cell by cell on small boards, by lines on long ones.
constexpr int64_t kCellReferenceMaxCells = int64_t{1} << 20;
constexpr int64_t kCellsOnlyTheCellReference = int64_t{1} << 14;

inline int64_t cell_reference_result(const BoardCase& c) {
  reference::ReferenceBoard board(c.width, c.height);
  for (const auto& [x, y] : c.positions) board.mark(x, y);
  return board.result();
}

inline bool reference_covers(const BoardCase& c) {
  return int64_t{c.width} * c.height <= kCellReferenceMaxCells ||
         reference::LineReference::covers(c.width, c.height);
}

// For a case that reference_covers.
inline int64_t reference_result(const BoardCase& c) {
  const int64_t cells = int64_t{c.width} * c.height;
  if (cells > kCellsOnlyTheCellReference && reference::LineReference::covers(c.width, c.height)) {
    return reference::LineReference(c.width, c.height, c.positions).result();
  }
  return cell_reference_result(c);
}

// Up to max_pieces random pieces crowded into one to three small windows of the board, so
// that rows, columns and residues collide often; a window may reach one past each edge.
inline BoardCase crowded_case(std::mt19937& rng, int32_t w, int32_t h, int max_pieces) {
  const auto pick = [&](int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, std::max(lo, hi))(rng);
  };
  BoardCase c{w, h, {}};
  const int64_t k = pick(0, max_pieces), windows = pick(1, 3);
  std::vector<std::pair<int64_t, int64_t>> origins, spans;
  for (int64_t win = 0; win < windows; ++win) {
    const int64_t span_x = std::min<int64_t>(pick(0, 6), std::max(w, 0)),
                  span_y = std::min<int64_t>(pick(0, 6), std::max(h, 0));
    spans.emplace_back(span_x, span_y);
    origins.emplace_back(pick(0, int64_t{w} - span_x + 1), pick(0, int64_t{h} - span_y + 1));
  }
  for (int64_t j = 0; j < k; ++j) {
    const auto win = static_cast<std::size_t>(j % windows);
    c.positions.emplace_back(
        static_cast<int32_t>(origins[win].first + pick(0, spans[win].first)),
        static_cast<int32_t>(origins[win].second + pick(0, spans[win].second)));
  }
  return c;
}

}  // namespace freecells::testing
