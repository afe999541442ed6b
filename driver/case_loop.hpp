// The case loop of freecells: reads cases (a header W H K, then K positions x y) until the
// header 0 0 0 and writes one line per case holding the board's result.
//
// Each position is marked before the next is read, and each result line is written to the
// sink before the next header is read, so a caller feeding one case at a time gets every
// answer as soon as its case is complete.
//
// Tested: tests/program_test.cpp, tests/adversarial_test.cpp, tests/out_of_memory_test.cpp;
// fuzz/stream_fuzz.cpp.
#pragma once

#include "driver/case_stream.hpp"
#include "driver/io.hpp"

namespace freecells {

// Memory running out in a case ends the run with status 1 and the error
// "freecells: stdin:LINE:COLUMN: case N: out of memory", built without new memory. Other
// programs that count whole streams (freecells-job, freecells-parallel) give their own names.
RunOutcome run_cases(InputSource& input, OutputSink& output,
                     const StreamNames& names = {"freecells"});

// The whole process: runs the cases and writes the error, if any, as one line to `errors`;
// returns the exit status. Memory running out before the first case (the reader's buffer)
// gives "freecells: out of memory".
int run_process(InputSource& input, OutputSink& output, OutputSink& errors);

}  // namespace freecells
