// One part of one case, counted from a case stream: reads one case as freecells reads it
// (case_stream.hpp), followed by 0 0 0 or by the end of input, and writes part I of N of its
// result (Board::result_part, board/count/parts.hpp) as one signed decimal line. The N parts,
// counted anywhere, add up exactly to the line freecells writes for the case. The part program
// (part.hpp) and a job of a dealt case (job.hpp) both count through it.
//
// Status 0 with the part written; 1 on bad input (freecells' error line, under the caller's
// name), memory running out, or a failed write; 2 on an input with no case, or more than one.
//
// Tested: tests/records_test.cpp (its errors, through the part program) and
// tests/parallel_test.cpp (a plan's parts add up through it); tests/parallel_lines.sh in .ci/run.
#pragma once

#include <cstdint>

#include "driver/case_stream.hpp"
#include "driver/io.hpp"

namespace freecells {

// Part `part` of `parts` of the one case on `input`, as one line on `output`; error lines
// name the program, the input and the case by `names`.
RunOutcome write_part(InputSource& input, OutputSink& output, int64_t part, int64_t parts,
                      const StreamNames& names = {"freecells-part"});

}  // namespace freecells
