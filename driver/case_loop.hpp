// The case loop: reads cases (a header W H K, then K positions x y) until the header 0 0 0
// and writes one line per case holding the board's result.
//
// Each position is marked before the next is read, and each result line is written to the
// sink before the next header is read, so a caller feeding one case at a time gets every
// answer as soon as its case is complete.
#pragma once

#include <string>

#include "driver/io.hpp"

namespace freecells {

struct RunOutcome {
  int exit_status;    // 0: the terminator was reached; 1: bad input or an I/O failure
  std::string error;  // one line without its line feed, empty when exit_status is 0
};

RunOutcome run_cases(InputSource& input, OutputSink& output);

}  // namespace freecells
