// freecells-records: a case stream rewritten as one line a case, "W H K x1 y1 ... xK yK" (the
// header alone where K <= 0), and nothing for the terminator. Line breaks mean nothing in a
// case stream, so it cannot be cut between lines; its records can, by any engine that cuts
// between lines (GNU parallel --pipe and --pipepart, split -l), and each chunk of records with
// "0 0 0" after it is a case stream again.
//
// The stream is read as freecells reads it (case_stream.hpp): the same error lines, under this
// program's name, and status 1; nothing for an incomplete case; after the terminator a file's
// offset is put back to just after its last digit. The records of complete cases are written
// in large blocks, each just before the program would wait for more input, so that a
// million small cases make a few hundred writes, not a million, and a case fed through a pipe
// still gets its record before the next is read. Memory: the records not yet written, at most
// one input block's worth and the current case's.
//
// Tested: tests/records_test.cpp (records of every example and error stream, chunks of them
// through freecells, block edges, write failures); tests/parallel_lines.sh in .ci/run.
#pragma once

#include "driver/case_stream.hpp"
#include "driver/io.hpp"

namespace freecells {

RunOutcome write_records(InputSource& input, OutputSink& output);

// The whole process: the run's error, if any, as one line on `errors`; the exit status.
int run_records_process(InputSource& input, OutputSink& output, OutputSink& errors);

}  // namespace freecells
