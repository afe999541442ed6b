// The signals that stop a run of freecells-parallel, for the whole process.
//
// Once the run has a directory (make_run_directory), SIGINT, SIGTERM, SIGHUP and SIGQUIT (those
// not ignored when the run started: under nohup SIGHUP stays ignored) write one line that names
// the signal and the last case whose answer is out (end_answers_write), stop GNU parallel's
// process group, close the run's connections to its hosts (which then remove the run's
// directory there), remove the run's directory, and end the process by the signal it got;
// SIGPIPE shows as EPIPE, after which the run cleans up and ends by SIGPIPE itself (die_by).
// Before, they end the process as they would any filter. One thread waits for them; every other
// blocks them.
//
// Tested: tests/parallel_faults.sh (each signal, mid-run), tests/parallel_lines.sh (a hang-up
// under nohup).
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace freecells {

class HostConnections;
class RunDirectory;

// Makes the run's directory where it is not yet made (0 or an errno value); from then on a stop
// signal removes it and stops the group below. From the main thread before any other starts, so
// that every thread blocks the stop signals from then on.
int make_run_directory(RunDirectory& directory);

// Around each write of the answers, with the cases whose answers are out after it, for a stop
// signal's line: the line waits up to a second for a write under way, so that it names the last
// case out exactly, and no answer follows it.
void begin_answers_write();
void end_answers_write(int64_t cases_out);

// The process group that a stop signal stops (GNU parallel's), or 0 for none.
void set_stopped_group(pid_t group);
// Stops that group with SIGTERM, once: whichever of the run and a stop signal comes first.
void stop_group();

// The run's connections to its hosts, which a stop signal closes (each host then removes the
// run's directory there) before the run's directory here goes; null for none.
void set_stopped_hosts(HostConnections* hosts);

// Stops the group, closes the hosts' connections, removes the run's directory, and ends the
// process by `signal`.
[[noreturn]] void die_by(int signal);

}  // namespace freecells
