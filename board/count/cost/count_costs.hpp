// What the cost model (cost_model.cpp) estimates for a case: each counting method's cost in
// its units, and the sparse count's cheapest ways; the cheapest method is the one counted.
#pragma once

#include <cstdint>

#include "board/count/cost/cost_units.hpp"
#include "board/count/ways/way_table.hpp"
#include "board/marks.hpp"

namespace freecells {

// Each method's estimated cost, kUnusable where a side is too long for it, and the sparse
// count's cheapest ways.
struct CountCosts {
  int64_t row_sweep = kUnusable;
  int64_t sparse_sets = kUnusable;
  SparseWays ways;
};
CountCosts estimate_costs(const Marks& marks, const Prices& prices = Prices::of_this_processor());
// The same from the sides and set sizes alone, at sizes.prices.
CountCosts estimate_costs(const BoardSizes& sizes);

}  // namespace freecells
