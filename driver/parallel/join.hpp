// The join of freecells-parallel: reads the jobs' frames (driver/job_frame.hpp) in job order,
// as GNU parallel --keep-order passes them on, checks each against its planned job, and writes
// each job's answers once its frame is complete and right; the parts of a dealt case are added
// (64-bit, exact) into its one line when its last part is in. It stops at the first job whose
// frame is not: it failed ("!"), it was cut short or mixed with another's, or its part was
// dealt by another release. So what it has written is always a correct prefix of freecells'
// output.
//
// Tested: tests/parallel_test.cpp (ParallelJoin); tests/parallel_lines.sh in .ci/run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/io.hpp"
#include "driver/parallel/job_table.hpp"

namespace freecells {

// "cases A..B", "case A", or "case A, part I of N" (I from 1).
std::string describe_job(const PlannedJob& job);

class Join {
 public:
  // `progress`, if not null, gets a line "\rfreecells-parallel: NN% ..." each time the share of
  // the planned work done moves by a percent.
  Join(const JobTable& jobs, OutputSink& output, std::string fingerprint,
       OutputSink* progress = nullptr);

  // The next bytes of the jobs' output. False once the join has stopped.
  bool feed(std::string_view bytes);

  // Jobs through `number` counted in this process instead (their answers written there): the
  // progress moves on as if their frames had come.
  void counted_here(int64_t number);

  // Jobs whose answers are written, the first `completed()` of the plan.
  int64_t completed() const { return completed_; }
  bool stopped() const { return stopped_; }
  // Why the join stopped at job completed() + 1: the job's own "!" line, or what was wrong;
  // empty where a write of the answers failed (write_error: the run's line says it).
  const std::string& why() const { return why_; }
  // Whether why() is the job's own word (its "!" line, or its part's fingerprint), not only
  // what its frame lacked.
  bool job_said() const { return job_said_; }
  // The errno value of a failed write of the answers, else 0.
  int write_error() const { return write_error_; }

 private:
  bool line(std::string_view text);
  bool close_frame(std::string_view text);
  bool stop(std::string why, bool job_said = false);
  void report_progress();

  const JobTable& jobs_;
  OutputSink& output_;
  std::string fingerprint_;
  OutputSink* progress_;

  std::string partial_;  // a line not yet ended
  // The frame being read: its job, its answer lines and, for a part, its value.
  std::optional<PlannedJob> job_;
  std::string answers_;
  int64_t lines_ = 0;
  int64_t part_value_ = 0;
  uint64_t case_sum_ = 0;  // the parts so far of a dealt case, modulo 2^64

  int64_t completed_ = 0;
  int64_t cost_done_ = 0;
  int64_t percent_ = -1;
  bool stopped_ = false;
  bool job_said_ = false;
  std::string why_;
  int write_error_ = 0;
};

}  // namespace freecells
