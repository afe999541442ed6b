// freecells-job [--run NAME] [--bytes OFFSET+LENGTH] JOB FIRST FILE [I N]: one job of a stream
// dealt over processes, its answers in a frame (job_frame.hpp). Without I N it counts every case of
// FILE, a case stream ending in 0 0 0, and writes one line a case; with them, part I of N of FILE's
// one case, as freecells-part does (part_count.hpp). FILE "-" is standard input. --bytes takes
// LENGTH bytes of FILE from OFFSET, with 0 0 0 after them, as the stream: a run of the cases of
// a larger one. FIRST is the number of the first case in the whole stream, which error lines
// name. Empty arguments at the end are none: an engine's columns past the end of a job's line.
// --run NAME marks the process as a job of run NAME (its command line names it), so that the
// run can end the jobs it left on a host; it changes nothing else.
//
// freecells-job --send OFFSET+LENGTH FILE writes those bytes of FILE and 0 0 0 after them to
// standard output: a job's stream as a freecells-job on another machine reads it as FILE "-".
// Status 1, with one line on standard error, where FILE cannot be read or ends before the range,
// or the bytes cannot be written.
//
// The answers are written in blocks of up to 1 MiB, not a line at a time: a job's reader (GNU
// parallel) keeps its output until the job ends. Exit status 0 with the frame closed by its
// "=" line; 1 on bad input, memory running out or a failed write, with the "!" line in its
// place; 2 on misuse, with one line on standard error.
//
// Tested: tests/parallel_test.cpp (FreecellsJob: its frames, errors and misuse);
// tests/parallel_lines.sh in .ci/run.
#pragma once

#include <span>
#include <string_view>

#include "driver/io.hpp"

namespace freecells {

// The whole process, from the command-line arguments after the program's name.
int run_job_process(std::span<const std::string_view> arguments, OutputSink& output,
                    OutputSink& errors);

}  // namespace freecells
