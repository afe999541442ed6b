// A board kept as its four sets of marked values (marks.hpp): the form of every board that
// is not one word. Marking is O(1) expected; free_cells() runs the cheapest counting method
// (count.hpp).
//
// While all four sets are bitsets and every ray residue of the board lies within [-m, 3m)
// of its modulus m (boards not much taller than wide), a piece sets four bits directly;
// otherwise it goes through the sets' insert.
//
// Tested: tests/board_test.cpp and tests/board_shapes_test.cpp drive it under every counting
// method against the reference simulations; fuzz/board_fuzz.cpp does the same.
#pragma once

#include <cstdint>
#include <memory>

#include "board/bits.hpp"
#include "board/marks.hpp"
#include "board/residue.hpp"

namespace freecells {

struct CountScratch;  // count/count_scratch.hpp

class SetBoard {
 public:
  SetBoard();
  ~SetBoard();

  // Starts a case on a board of `width` columns and `height` rows, every cell free.
  void reset(int32_t width, int32_t height);

  // A hint after reset: about `pieces` pieces follow (MarkSet::expect).
  void expect(int32_t pieces);

  // Marks the piece at column x, row y; 1 <= x <= W and 1 <= y <= H.
  void mark(int32_t x, int32_t y) {
    if (direct_.columns == nullptr) return mark_through_sets(x, y);
    // The board is not much taller than wide, so both ray residues lie within [-m, 3m).
    const int64_t w = marks_.width;
    set_bit(direct_.columns, static_cast<uint32_t>(x - 1));
    set_bit(direct_.rows, static_cast<uint32_t>(y - 1));
    set_bit(direct_.diagonals, static_cast<uint64_t>(near_residue(int64_t{x} - y + 1, w + 1)));
    set_bit(direct_.antidiagonals, static_cast<uint64_t>(near_residue(int64_t{x} + y - 1, w - 1)));
  }

  // The marked sets, settled for reading (every piece marked so far merged in).
  const Marks& marks() {
    marks_.settle();
    return marks_;
  }

  // The number of free cells, by the cheapest method (count/count.hpp).
  int64_t free_cells();

  // The count's estimated cost at the reference prices (count/parts.hpp prices its plan so),
  // in the cost model's units; 0 where no method is needed.
  int64_t reference_cost();

  // Part `part` of `parts` of the free cells (count/parts.hpp).
  int64_t free_cells_part(int64_t part, int64_t parts);

 private:
  [[gnu::noinline]] void mark_through_sets(int32_t x, int32_t y);
  // The count's storage, made on the first count: a stream of one-word boards never needs it.
  CountScratch& scratch();

  // The words of the four sets once a piece has stood on the board, if all four are bitsets
  // and every ray residue lies within [-m, 3m) of its modulus m; all null otherwise.
  struct DirectWords {
    uint64_t* columns = nullptr;
    uint64_t* rows = nullptr;
    uint64_t* diagonals = nullptr;
    uint64_t* antidiagonals = nullptr;
  };

  Marks marks_;
  DirectWords direct_;
  std::unique_ptr<CountScratch> scratch_;
};

}  // namespace freecells
