// The jobs' road to GNU parallel: the dispatcher takes each job as the plan pass hands it on,
// starts parallel once the stream is worth it, sends it the jobs as lines, and reads parallel's
// output into the join on a thread of its own.
//
// Parallel pays where the work spread over the slots saves more than its start, with a margin
// (never for one local slot): until the jobs waiting reach that, they wait, and a stream that
// ends first is counted in this process (sending() stays false). Parallel is started at a
// quarter of it, so that its start overlaps the reading; --spread sends every stream. With
// hosts, the run's connection to each starts with parallel, and the first job waits a moment
// for them, so that the jobs share them from the first.
//
// A parallel that hangs (stopped, say) ends the run too: while a job sent is not yet complete
// in the join, parallel's silence past a bound that no healthy run reaches (answer_bound_seconds)
// stops it, and the run ends with a line that says so. Parallel that waits for its next line
// passes on no answer meanwhile, so its silence counts only once its input has ended or holds
// a line it has not read. Once its input has ended and every answer is joined, parallel owes
// only its end: a parallel still there (its output open) past end_bound_seconds is stopped
// likewise, every answer out, and the run ends with status 1 and a line that says so.
//
// On this machine the first round of jobs, one a slot, starts here as they are sent, while
// parallel starts (early_jobs.hpp); their lines take them over.
//
// Tested: tests/parallel_lines.sh (over cores and hosts, and every fault),
// tests/parallel_faults.sh (parallel stopped, stopped after its last answer, a pipe that pauses
// with jobs sent) and
// tests/parallel_test.cpp, through freecells-parallel.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "driver/parallel/early_jobs.hpp"
#include "driver/parallel/gnu_parallel.hpp"
#include "driver/parallel/host_connections.hpp"
#include "driver/parallel/job_bytes.hpp"
#include "driver/parallel/job_table.hpp"
#include "driver/parallel/join.hpp"
#include "driver/parallel/options.hpp"
#include "driver/parallel/plan.hpp"
#include "driver/parallel/run_directory.hpp"

namespace freecells {

class Dispatcher final : public JobTaker {
 public:
  // `hosts`: the run's connections to its hosts, started with parallel; null without hosts.
  Dispatcher(const ParallelOptions& options, RunDirectory& directory, JobTable& jobs, int64_t slots,
             const JobBytes& bytes, Join& join, HostConnections* hosts);

  // Adds the job to the table, and sends it (and those waiting) once parallel is worth it.
  // False once the join has stopped, or parallel has ended.
  bool take(const PlannedJob& job) override;

  // Whether the jobs went to parallel.
  bool sending() const { return sending_; }
  ParallelProcess& parallel() { return parallel_; }
  // The line that says parallel could not be started, where it could not.
  const std::string& start_error() const { return start_error_; }
  // How long parallel gave no answer while a job was outstanding, when that stopped it; else 0.
  int64_t silent_seconds() const { return silent_seconds_; }
  // How long parallel, every answer out, did not end, when that stopped it; else 0.
  int64_t unended_seconds() const { return unended_seconds_; }
  // The number of the last job sent to parallel (jobs go in order).
  int64_t sent() const { return sent_.load(); }
  // Ends parallel's input: the jobs sent are all there are.
  void end_input();
  // Waits for the join's thread to end.
  void finish_reading() {
    if (reader_.joinable()) reader_.join();
  }
  // Once parallel has ended: the early jobs ended and waited for, and the user's joblog given
  // their real start and run time.
  void finish_early_jobs();

 private:
  // Starts parallel, its early jobs and the reader; where it cannot, start_error() says why
  // and the stream is counted here.
  void start();
  // Why the jobs cannot go through parallel on this machine (a job's program missing, a file
  // size limit, the run's directory gone), a note's line; empty where they can, the run's
  // directory then made.
  std::string why_not_through_parallel();
  bool send(const PlannedJob& job);
  void read_answers();
  bool awaits_parallel();
  bool owes_only_its_end();
  int64_t answer_bound_seconds() const;
  int64_t end_bound_seconds() const;

  const ParallelOptions& options_;
  RunDirectory& directory_;
  JobTable& jobs_;
  const JobBytes& bytes_;
  Join& join_;
  HostConnections* hosts_;
  const int64_t slots_;
  ParallelProcess parallel_;
  std::unique_ptr<EarlyJobs> early_;  // jobs here only, once parallel is started
  std::thread reader_;
  int64_t alone_below_, start_at_;
  int64_t waiting_cost_ = 0;
  bool sending_ = false, start_failed_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> sent_{0}, largest_timeout_{0};
  std::mutex input_;  // held while parallel's input is closed, or looked at by the join's thread
  bool input_ended_ = false;
  // Written by the join's thread, read after it ends.
  int64_t silent_seconds_ = 0, unended_seconds_ = 0;
  std::string start_error_;
};

}  // namespace freecells
