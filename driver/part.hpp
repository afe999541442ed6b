// freecells-part I N: reads one case on standard input, followed by 0 0 0 or by the end of
// input, and writes part I of N of its result as one signed decimal line (part_count.hpp). The
// N parts, counted anywhere, add up exactly to the line freecells writes for the case.
//
// Exit status 0 with the part written; 1 on bad input (freecells' error line, under this
// program's name), memory running out, or a failed write; 2 on misuse: arguments that are not
// two integers with 0 <= I < N, an input with no case, or more than one case. Every failure
// writes one line on standard error.
//
// Tested: tests/records_test.cpp (misuse, errors) and tests/parts_test.cpp (the parts add up);
// tests/parallel_lines.sh in .ci/run.
#pragma once

#include <span>
#include <string_view>

#include "driver/io.hpp"
#include "driver/part_count.hpp"

namespace freecells {

// The whole process, from the command-line arguments after the program's name.
int run_part_process(std::span<const std::string_view> arguments, InputSource& input,
                     OutputSink& output, OutputSink& errors);

}  // namespace freecells
