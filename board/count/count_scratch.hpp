// The storage the counting methods reuse from case to case, so that repeated board sizes
// allocate nothing: each method's own, declared beside its code. A board holds one; a caller
// that runs the methods on their own (count.hpp) holds its own.
#pragma once

#include "board/count/row_windows.hpp"
#include "board/count/ways/sparse_scratch.hpp"

namespace freecells {

struct CountScratch {
  RowWindowsScratch row_windows;        // row_windows.hpp: the row sweep, rows by windows
  ColumnWindowsScratch column_windows;  // ways/sparse_scratch.hpp: columns by windows
  SparseScratch sparse;                 // ways/sparse_scratch.hpp: the sparse count's ways
};

}  // namespace freecells
