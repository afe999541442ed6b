// Writes every case of the shape table (tests/board_shapes.hpp) as one case stream, ended by
// 0 0 0: the stream .ci/run feeds the documented command lines (tests/parallel_lines.sh).
// Usage: freecells_shape_stream > stream.txt
#include <iostream>
#include <random>

#include "tests/board_shapes.hpp"

int main() {
  std::mt19937 rng(9);
  for (const auto& [w, h] : freecells::testing::shape_table()) {
    for (const freecells::testing::BoardCase& c : freecells::testing::placements(w, h, rng)) {
      std::string text = c.as_input();
      text.resize(text.size() - 6);  // each case's own terminator
      std::cout << text;
    }
  }
  std::cout << "0 0 0\n";
  return std::cout.good() ? 0 : 1;
}
