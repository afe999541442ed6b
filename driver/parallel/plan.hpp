// The plan pass of freecells-parallel: reads a case stream as freecells reads it and deals it
// into jobs of about equal estimated cost, each a run of the input's own bytes, from just after
// the last digit of the case before to just after the last digit of its last case: with
// "0 0 0" after it, a case stream again, which freecells-job counts, here or on a host, which
// gets the range on its ssh session (job_bytes.hpp).
//
// A case's cost is its count's estimate at the reference prices (Board::reference_cost, the
// prices the parts' plan uses), plus the reading of its numbers. Runs of light cases make one
// job; a job closes once its cost reaches the job share. A case that costs more than a share
// is dealt into parts, as freecells-part deals them: enough parts for each to be about a
// share, but few enough that each part's repeated set-up (reading the case, building its sets
// and its ways' tables) stays a small fraction of it, and no more parts than slots, so that the
// parts of a case end together and the set-up is paid once a slot.
//
// The share follows the whole work, foreseen from the work and bytes seen so far where the
// input's size is known: there each slot's first job takes most of the slot's even part at
// once, and from then on no job is more than a slot's part of the work still to come, so that
// the slots run out of work together with few jobs, each of which costs GNU parallel's turn
// and a process's start. Where the size is not known, a share is a quarter of a slot's
// part of the work seen so far, so that the jobs grow with the stream. A job on a host costs
// one ssh session more, a few milliseconds, so its shares are those of a job here. A share is
// at least about 30 ms of work and at most about 0.25 s, so that a short stream still makes a
// few jobs and a long one few enough for GNU parallel to start them (some hundreds a second).
//
// Jobs are handed on as soon as they are complete, so they can run while the pass reads on.
// Memory: the current case's sets, and nothing a piece for boards of at most 64 cells.
//
// Tested: tests/parallel_test.cpp (ParallelPlan); tests/parallel_lines.sh in .ci/run.
#pragma once

#include <cstdint>

#include "driver/case_stream.hpp"
#include "driver/io.hpp"

namespace freecells {

// One job: the cases first_case .. first_case + cases - 1 of the stream, or part `part` of
// `parts` of the one case first_case.
struct PlannedJob {
  int64_t number = 0;  // from 1, in input order
  int64_t first_case = 0;
  int64_t cases = 0;
  int64_t part = 0, parts = 0;      // parts 0: a run of whole cases
  uint64_t offset = 0, length = 0;  // its bytes in the source
  int64_t cost = 0;                 // estimated, in the cost model's units
};

// Where jobs go as they are planned.
class JobTaker {
 public:
  virtual ~JobTaker() = default;
  // False to stop the plan (the run is failing): the pass then ends with status 1.
  virtual bool take(const PlannedJob& job) = 0;
};

struct PlanSettings {
  int64_t slots = 1;         // job slots over every host
  uint64_t input_bytes = 0;  // the input's size from where the plan starts, 0 if not known
};

// Seconds of work as the cost model's units, at the one rate the shares and the one-process
// line assume; bench/calibrate gives each processor's own, which differs by a few times.
constexpr double kUnitsPerSecond = 3.3e9;
constexpr int64_t units_of_seconds(double seconds) {
  return static_cast<int64_t>(seconds * kUnitsPerSecond);
}

// The share a job closes at, once `seen` units of work are planned from the input's first
// `read` bytes.
int64_t job_share(const PlanSettings& settings, int64_t seen, uint64_t read);

// How many parts a case of `cost` units and `pieces` pieces is dealt into, at a share of
// `share` units: 1 where it is not worth dealing.
int64_t parts_for(int64_t cost, int64_t pieces, int64_t share, int64_t slots);

// Reads the stream to its terminator, handing on each job as planned. Status 0 at the
// terminator; otherwise every complete case before the fault is in a job, and the error line
// says where, named by `names`.
RunOutcome plan_jobs(InputSource& input, const StreamNames& names, const PlanSettings& settings,
                     JobTaker& taker);

}  // namespace freecells
