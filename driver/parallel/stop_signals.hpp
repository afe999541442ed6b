// The signals that stop a run of freecells-parallel, for the whole process.
//
// Once the run's signals are taken (try_run_directory or make_run_directory), every signal that
// another process sends and whose default action ends the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE by kill, the real-time ones ...; those not ignored when the
// run started: under nohup SIGHUP stays ignored) writes one line that names the signal and the last
// case whose answer is out (end_answers_write), stops GNU parallel's process group, closes the
// run's connections to its hosts (which then remove the run's directory there), removes the run's
// directory, and ends the process by the signal it got. A write to a reader that has gone shows as
// EPIPE, after which the run cleans up and ends by SIGPIPE itself (die_by), quietly, as a filter
// does; where SIGPIPE was ignored when the run started, it ends as freecells does then, with its
// line and status 1. Before, the signals end the process as they would any filter. One thread waits
// for them; every other blocks them.
//
// The processor's faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) sent by kill are taken
// the same way; a real one is the faulting thread's own, which the kernel delivers there with its
// default action: the guardian then cleans up as after SIGKILL. SIGKILL cannot be taken: the run's
// guardian, a child that sees the run's end on a pipe, then stops GNU parallel's group (SIGTERM,
// then SIGKILL) and removes the run's directory, as it would after any end that left them; on hosts
// the run's directories may remain. SIGTSTP and SIGSTOP stop this process alone: parallel goes on
// until its output's pipe is full, then waits for SIGCONT with the run.
//
// The run ends with one line at most: a stop signal's, or the run's own (take_last_line),
// whichever comes first. The progress bar (--bar) is drawn through draw_progress: no draw follows
// that line, which first ends the bar's line, so that it is the last thing on standard error.
//
// Tested: tests/parallel_faults.sh (each signal, mid-run, the processor's faults by kill, --bar; a
// write stalled under one; SIGPIPE ignored from the start; SIGTSTP, SIGSTOP then SIGCONT; SIGKILL),
// tests/parallel_lines.sh (a hang-up under nohup).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string_view>

#include "driver/io.hpp"

namespace freecells {

class HostConnections;
class RunDirectory;

// Takes the stop signals where they are not yet taken, and tries where the run's directory would
// be made (RunDirectory::try_make): 0 or an errno value. From the main thread before any other
// starts, so that every thread blocks the stop signals from then on.
int try_run_directory(const RunDirectory& directory);
// Takes the stop signals as above, makes the run's directory where it is not yet made (0 or an
// errno value), and starts the run's guardian; from then on a stop signal removes it and stops
// the group below. From the main thread, before any thread but the signal thread starts.
int make_run_directory(RunDirectory& directory);

// Around each write of the answers, with the cases whose answers are out after it, for a stop
// signal's line: no write begins once a stop signal has come, and the line waits up to a second
// for a write under way, so that it names the last case out exactly and no answer follows it;
// past that second it names the cases out before the write and after it.
void begin_answers_write(int64_t cases_after);
void end_answers_write(int64_t cases_out);

// Before the run's own last line: returns where a stop signal has not written its line (the bar's
// line ended), else waits for it to end the process. Once a run at most.
void take_last_line();

// Draws the progress bar `bar` ("\r..." redrawn in place) on standard error, unless the run's last
// line is taken.
void draw_progress(std::string_view bar);
// Ends the bar's line, where one is drawn.
void end_progress();
// The progress bar as a sink, for the join.
class ProgressBar final : public OutputSink {
 public:
  int write(std::string_view bar) override {
    draw_progress(bar);
    return 0;
  }
};
// Waits, never returning, for the signal thread to end the process.
[[noreturn]] void wait_for_the_end();

// Whether `signal`, raised by the kernel for a write that failed (SIGPIPE: a reader gone; SIGXFSZ:
// the file size limit), ends the run by it, as it ends freecells: it was not ignored when the run
// started.
bool ends_the_run(int signal);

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
