// The board of the programs that time one case (freecells_methods, freecells_ways): W x H with
// K pieces drawn as freecells_gen draws them, from the arguments W H K [SEED].
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>

#include "board/set_board.hpp"

namespace freecells::bench {

struct RandomBoard {
  int32_t width, height;
  int64_t pieces;
};

// Reads W H K [SEED] from argv[1..] (argc >= 4) and marks the pieces on `board`.
inline RandomBoard mark_random_board(int argc, char** argv, SetBoard& board) {
  const RandomBoard sizes{static_cast<int32_t>(std::atol(argv[1])),
                          static_cast<int32_t>(std::atol(argv[2])), std::atoll(argv[3])};
  std::mt19937_64 rng(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1);
  std::uniform_int_distribution<int64_t> column(1, sizes.width), row(1, sizes.height);
  board.reset(sizes.width, sizes.height);
  for (int64_t j = 0; j < sizes.pieces; ++j) {
    const auto x = static_cast<int32_t>(column(rng));
    board.mark(x, static_cast<int32_t>(row(rng)));
  }
  return sizes;
}

}  // namespace freecells::bench
