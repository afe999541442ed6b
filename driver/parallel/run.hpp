// freecells-parallel [OPTIONS] [FILE]: a case stream counted over this machine's cores or over
// hosts by ssh, with GNU parallel as the engine that starts, places and retries the jobs; standard
// output is byte for byte what freecells writes for the stream.
//
// The run: the plan pass (plan.hpp) reads the stream in this process and deals it into jobs,
// each a range of the input's bytes (job_bytes.hpp: read where it is, or from a pipe's copy in a
// directory of the run's own under $TMPDIR, mode 700, removed at the end, on an interrupt too);
// a job on a host gets its range on its ssh session's standard input (host_connections.hpp).
// Each job is handed to GNU parallel as one line as soon as it is planned
// (dispatcher.hpp, gnu_parallel.hpp), and parallel runs freecells-job on it (job.hpp). The join
// (join.hpp) reads parallel's output in job order on a thread of its own and writes the answers.
// A stream estimated too small to gain from more processes (parallel itself takes a while to
// start) is counted in this process instead, and nothing is said.
//
// Faults: the output is always a correct prefix of freecells' output. At the first job that
// did not complete (killed, its host gone, memory out, a part dealt by another release) the
// join stops, parallel and its jobs are stopped, and one line on standard error
// (failure_line.hpp) names the job, its cases and its host, with status 1; --retries N has
// parallel run a failed job again, on another host where there are several. Bad input: every
// case before it is answered, then the error line freecells would write, under this program's
// name and naming FILE where one is given, status 1. Misuse: status 2 and one line.
// Every way out is bounded: a job that runs past its time-out (--timeout, or one that follows
// from the plan) is ended as a failed one; once the join stops, parallel's output is drained
// and parallel killed after a grace (gnu_parallel.hpp); a reader gone ends the run quietly by
// SIGPIPE; standard output that cannot be written names the first case not out, as freecells
// does; a stop signal names itself and the last case out (stop_signals.hpp); a TMPDIR where
// the run's directory cannot be made ends every run before anything is read.
//
// Tested: tests/parallel_test.cpp (options, the plan, the join, small streams),
// tests/parallel_faults.sh (every local fault, one table) and tests/parallel_lines.sh in
// .ci/run (GNU parallel over cores and hosts).
#pragma once

#include <span>
#include <string_view>

namespace freecells {

// The whole process, from the arguments after the program's name, on the standard
// descriptors.
int run_parallel_process(std::span<const std::string_view> arguments);

}  // namespace freecells
