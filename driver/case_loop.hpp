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

// Memory running out in a case ends the run with status 1 and the error
// "freecells: stdin:LINE:COLUMN: case N: out of memory", built without new memory.
RunOutcome run_cases(InputSource& input, OutputSink& output);

// The whole process: runs the cases and writes the error, if any, as one line to `errors`;
// returns the exit status. Memory running out before the first case (the reader's buffer)
// gives "freecells: out of memory".
int run_process(InputSource& input, OutputSink& output, OutputSink& errors);

}  // namespace freecells
