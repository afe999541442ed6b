// The first round of jobs here, one a slot, started by freecells-parallel itself the moment they
// are planned, while GNU parallel starts (its perl, its probes of the machine: some 70 ms before
// its first job), so that no slot waits for that start.
//
// Parallel still gets each early job's line, keeps its slots, its joblog, its order and its
// halting: the line only takes over the job already running. An early job is `freecells-job`
// run with the line's arguments in the run's directory, in parallel's process group (so that
// every stop of that group, a stop signal's, the guardian's after SIGKILL, the drain's, ends it
// too), its standard output and error into files of the run's directory. Its time-out is the
// line's, as timeout(1) gives it: SIGTERM and SIGCONT at the time-out, SIGKILL kJobKillAfterSeconds
// later; status 124 for a job ended so, a death by SIGKILL passed on as that. When it ends, its
// status goes into a fifo of its own in the run's directory. The line's shell sees that fifo,
// takes the job over once (a file made with noclobber marks it taken), waits for the status,
// passes on the job's output and standard error, and ends as the job did: its status, or a death
// by the same signal. So parallel's slot k is busy exactly as long as early job k runs, and its
// next job starts when it ends; a second attempt (--retries) finds the job taken and runs it anew
// under timeout(1), as any job.
//
// Cost: a process a job, as before (the line's shell adds a `cat` of the job's output); one thread
// watches every early job through pidfds. At the run's end the joblog's start and run time of each
// job taken over are the early job's own.
//
// Tested: tests/parallel_faults.sh (an early job killed, stopped past its time-out, failing,
// retried; a stop signal and SIGKILL while only early jobs run), tests/parallel_lines.sh (every
// stream through parallel starts its first round so), tests/parallel_test.cpp (EarlyJoblog).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/parallel/plan.hpp"
#include "driver/parallel/run_directory.hpp"

namespace freecells {

// The shell text that a job's line starts with: it takes over early job {#}, where there is one.
std::string early_job_takeover();

// When an early job really ran: for the joblog.
struct EarlyRun {
  int64_t number = 0;
  double start = 0, runtime = 0;  // seconds since the epoch; seconds
};

// The joblog `log` (GNU parallel's columns) with the first line of each job in `runs` given that
// run's start and run time; every other byte as it was.
std::string early_joblog(std::string_view log, const std::vector<EarlyRun>& runs);

class EarlyJobs {
 public:
  // Early jobs for the first `slots` jobs, in the run's directory, in process group `group`.
  EarlyJobs(const RunDirectory& directory, int64_t slots, pid_t group);
  ~EarlyJobs() { finish(); }
  EarlyJobs(const EarlyJobs&) = delete;
  EarlyJobs& operator=(const EarlyJobs&) = delete;

  // Starts `job` early, `arguments` freecells-job's, where it is one of the first round: true if
  // it now runs; false where it is not (its line then runs it, as any job).
  bool start(const PlannedJob& job, const std::vector<std::string>& arguments,
             int64_t timeout_seconds);
  // Once parallel has ended: kills any early job still running (none, unless parallel was
  // stopped), waits for every one, and ends the watching thread.
  void finish();
  // After finish(): the joblog at `path` with each early job's real start and run time.
  void fix_joblog(const std::string& path) const;

 private:
  struct Job {
    int64_t number = 0;
    pid_t pid = -1;
    int pidfd = -1, status = -1;  // the status fifo, held open for reading and writing
    double start = 0, runtime = 0;
    std::chrono::steady_clock::time_point began, deadline;
    bool timed_out = false, ended = false;
  };
  bool prepare();
  void watch();
  void ended(Job& job);

  const RunDirectory& directory_;
  const int64_t slots_;
  const pid_t group_;
  bool prepared_ = false, broken_ = false;
  int wake_ = -1;  // an eventfd: a job added, or finish()
  std::thread watcher_;
  mutable std::mutex mutex_;
  std::vector<Job> jobs_;
  bool finishing_ = false;
};

}  // namespace freecells
