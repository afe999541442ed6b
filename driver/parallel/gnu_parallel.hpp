// GNU parallel as freecells-parallel speaks to it: its command line, a job as its input line, its
// log of the jobs (the joblog) and its standard error, and its process.
//
// Parallel is started in a process group of its own (which a stop signal stops:
// stop_signals.hpp), with its standard input and output on pipes of this process, its standard
// error in a file of the run's directory, and the run's directory as its working directory,
// where the jobs' files are named. It runs freecells-job once a line, --keep-order, and halts
// soon after the first job that fails; each job under timeout(1). Here a line whose job this
// process started early takes that job over instead (early_jobs.hpp), and parallel is given the
// run's slots (-j), which the early jobs fill.
//
// Tested: tests/parallel_faults.sh (the time-out, the drain, --plain), tests/parallel_lines.sh
// and tests/parallel_test.cpp, through freecells-parallel.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/parallel/options.hpp"
#include "driver/parallel/plan.hpp"
#include "driver/parallel/run_directory.hpp"

namespace freecells {

class HostConnections;

// GNU parallel's log of the jobs: the user's (--joblog), or the run's own.
std::string joblog_path(const ParallelOptions& options, const RunDirectory& directory);

// Parallel's command line for the run's options; with hosts, their logins and the command that
// runs a job there, as `hosts` gives them.
std::vector<std::string> parallel_arguments(const ParallelOptions& options,
                                            const RunDirectory& directory,
                                            const HostConnections* hosts);

// A job's time-out in seconds: --timeout's, else one that follows from the plan, far past what
// a healthy job takes (kJobTimeoutSlack times its estimated time, which is within a few times
// of the real one on any processor, and never under kLeastJobTimeoutSeconds), so that it ends
// only a job that is hung, stopped or starved, within minutes for the jobs of a usual plan.
inline constexpr int64_t kLeastJobTimeoutSeconds = 60;
inline constexpr int64_t kJobTimeoutSlack = 20;
// From the SIGTERM of a job's time-out to its SIGKILL.
inline constexpr int64_t kJobKillAfterSeconds = 5;
int64_t job_timeout_seconds(const PlannedJob& job, const ParallelOptions& options);

// A job as parallel's input line (a local one's time-out first), its local bytes at `base` +
// job.offset of the input.
std::string job_line(const PlannedJob& job, uint64_t base, const ParallelOptions& options);
// freecells-job's arguments for a job, as its line gives them after its time-out.
std::vector<std::string> job_arguments(const PlannedJob& job, uint64_t base);

// What the joblog at `path` says of job `number`: its host, exit value and signal, where it
// ended.
struct JobEnd {
  std::string host;
  int exit_value = 0, signal = 0;
  bool found = false;
};
JobEnd read_joblog(const std::string& path, int64_t number);

// A joblog in parallel's columns for a stream counted in this process: its header, then a line
// a job, on this machine (":"), its command saying that it was counted here. START and RUNTIME
// in seconds.
std::string joblog_header();
std::string joblog_line_counted_here(const PlannedJob& job, double start, double runtime);
// Now, as the joblog's Starttime gives it: seconds since the epoch.
double joblog_clock();

// The last line parallel wrote on its standard error in the run's directory, if any.
std::string parallel_said(const RunDirectory& directory);

class ParallelProcess {
 public:
  // Starts `arguments` (argv[0] found on PATH) in the run's directory. 0 or an errno value.
  int start(const std::vector<std::string>& arguments, const RunDirectory& directory);
  bool running() const { return pid_ > 0; }
  // Its process id, which is its process group's too; -1 where it is not running.
  pid_t pid() const { return pid_; }
  int input() const { return to_; }
  int output() const { return from_; }
  void close_input();
  // Stops parallel's process group, its jobs with it (stop_signals.hpp: once).
  void stop_group();
  // Once its output is no longer wanted (the join has stopped): stops the group, then reads and
  // drops parallel's output to its end, so that parallel never waits on a pipe no one reads; a
  // parallel still running kStopGrace after the SIGTERM gets SIGKILL, as timeout's --kill-after
  // does. Ends within that grace and the moment a killed process takes to go.
  void stop_and_drain();
  static constexpr int kStopGraceMilliseconds = 2000;
  // Waits for parallel's end: false where it had not ended kEndGraceSeconds after its output
  // ended (or the wait began), and was stopped (its group SIGTERM, SIGKILL kStopGrace later).
  // How each job ended is in the joblog; parallel's own status adds nothing to it.
  bool wait();
  static constexpr int64_t kEndGraceSeconds = 10;

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
};

}  // namespace freecells
