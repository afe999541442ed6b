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

inline int64_t board_result(Board& board, const BoardCase& c, CountMethod method) {
  board.reset(c.width, c.height);
  for (const auto& [x, y] : c.positions) board.mark(x, y);
  return board.result(method);
}

inline int64_t reference_result(const BoardCase& c) {
  reference::ReferenceBoard board(c.width, c.height);
  for (const auto& [x, y] : c.positions) board.mark(x, y);
  return board.result();
}

}  // namespace freecells::testing
