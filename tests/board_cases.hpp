// A board case as the tests build it, printable in the program's input format so that a
// failing case can be replayed with `freecells`.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/board.hpp"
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
};

// Every counting method and every way of the sparse count, each with a name for messages.
struct NamedPlan {
  std::string name;
  CountPlan plan;
};

inline std::vector<NamedPlan> every_plan() {
  std::vector<NamedPlan> plans = {{"automatic", {}}, {"row sweep", {CountMethod::row_sweep, {}}}};
  for (const bool columns_cells : {false, true}) {
    for (const bool through_a : {false, true}) {
      if (columns_cells && through_a) continue;  // the two column ways by cells are one way
      for (const bool rows_cells : {false, true}) {
        plans.push_back({std::string("sparse, columns ") +
                             (columns_cells ? "by cells"
                              : through_a   ? "through A"
                                            : "through D") +
                             ", rows " + (rows_cells ? "by cells" : "by residues"),
                         {CountMethod::sparse_sets, {columns_cells, through_a, rows_cells}}});
      }
    }
  }
  return plans;
}

inline int64_t board_result(Board& board, const BoardCase& c, const CountPlan& plan = {}) {
  board.reset(c.width, c.height, plan);
  for (const auto& [x, y] : c.positions) board.mark(x, y);
  return board.result();
}

inline int64_t reference_result(const BoardCase& c) {
  reference::ReferenceBoard board(c.width, c.height);
  for (const auto& [x, y] : c.positions) board.mark(x, y);
  return board.result();
}

}  // namespace freecells::testing
