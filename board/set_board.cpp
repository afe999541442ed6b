/*
 * Keeps the marks of one case and hands them, settled, to the counting functions. After reset,
 * expect may size the still empty sets; pieces follow. The first piece takes mark_through_sets,
 * which publishes the sets' words in direct_ once all four are bitsets and the board's shape
 * allows; from then on mark sets bits there.
 */
#include "board/set_board.hpp"

#include <algorithm>

#include "board/count/cost/count_costs.hpp"
#include "board/count/count.hpp"
#include "board/count/count_scratch.hpp"
#include "board/count/parts.hpp"

namespace freecells {

SetBoard::SetBoard() = default;
// Defined here because unique_ptr needs the complete CountScratch to delete it.
SetBoard::~SetBoard() = default;

CountScratch& SetBoard::scratch() {
  if (!scratch_) scratch_ = std::make_unique<CountScratch>();
  return *scratch_;
}

int64_t SetBoard::free_cells() { return count_free(marks(), scratch()); }

int64_t SetBoard::free_cells_part(int64_t part, int64_t parts) {
  return count_part(marks(), scratch(), part, parts);
}

void SetBoard::reset(int32_t width, int32_t height) {
  marks_.width = width;
  marks_.height = height;
  marks_.any_piece = false;
  // The old pointers end with the old case: resizing the bitsets may move their words.
  direct_ = {};
  // Sets are only used where pieces can stand and do not mark the whole board at once.
  const bool sized = !marks_.every_cell_marked_by_any_piece() && height >= 1;
  marks_.columns.reset(sized ? static_cast<uint32_t>(width) : 0);
  marks_.rows.reset(sized ? static_cast<uint32_t>(height) : 0);
  marks_.diagonals.reset(sized ? static_cast<uint32_t>(width) + 1 : 0);
  marks_.antidiagonals.reset(sized ? static_cast<uint32_t>(width) - 1 : 0);
}

void SetBoard::expect(int32_t pieces) {
  if (pieces <= 0) return;
  const auto members = static_cast<uint32_t>(pieces);
  marks_.columns.expect(members);
  marks_.rows.expect(members);
  marks_.diagonals.expect(members);
  marks_.antidiagonals.expect(members);
}

int64_t SetBoard::reference_cost() {
  const Marks& settled = marks();
  if (settled_count(settled) >= 0) return 0;
  const CountCosts costs = estimate_costs(settled, Prices::reference());
  return std::min(costs.row_sweep, costs.sparse_sets);
}

void SetBoard::mark_through_sets(int32_t x, int32_t y) {
  // Set before the early return, as narrow boards record nothing else.
  marks_.any_piece = true;
  const int64_t w = marks_.width;
  if (marks_.every_cell_marked_by_any_piece()) return;
  marks_.columns.insert(static_cast<uint32_t>(x - 1));
  marks_.rows.insert(static_cast<uint32_t>(y - 1));
  // x - y + 1 lies in [2 - H, W] and x + y - 1 in [1, W + H - 1]: no overflow in 64 bits.
  marks_.diagonals.insert(static_cast<uint32_t>(residue(int64_t{x} - y + 1, w + 1)));
  marks_.antidiagonals.insert(static_cast<uint32_t>(residue(int64_t{x} + y - 1, w - 1)));
  // Asking for the words also marks each bitset touched, so the next reset clears bits that bypass
  // insert.
  DirectWords words{marks_.columns.dense_words_for_writing(), marks_.rows.dense_words_for_writing(),
                    marks_.diagonals.dense_words_for_writing(),
                    marks_.antidiagonals.dense_words_for_writing()};
  // x - y + 1 >= 2 - H >= -(W + 1) needs H <= W + 3; x + y - 1 <= W + H - 1 < 3 (W - 1)
  // needs H < 2W - 2.
  const int64_t h = marks_.height;
  // For W = 4 the second bound decides: H = 5 gives at most 4 + 5 - 1 = 8 < 9, while H = 6 reaches
  // 9.
  const bool near_residues = h <= w + 3 && h < 2 * w - 2;
  if (near_residues && words.columns && words.rows && words.diagonals && words.antidiagonals) {
    direct_ = words;
  }
}

}  // namespace freecells
