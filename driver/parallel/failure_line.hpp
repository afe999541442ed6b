// The one line on standard error with which freecells-parallel ends a run that failed past its
// options, or notes that it counts in this process instead: every such line is built here, from
// one description of the fault (RunFault). The status that goes with each is 1.
//
// A job's failure names the first job that did not complete, its cases and its host, and why:
// the job's own word where it gave one (its "!" line, its part dealt by another release), else
// what the joblog says of its end (killed by a signal, an exit status), else what its frame
// lacked, with parallel's last line on its standard error where it said one; on a host that
// then gave no answer, the host's silence (or ssh's word), and that its files may remain there.
// Every other host gone is named on the same line.
//
// A write of the answers that failed names the first case whose answer is not out, as freecells
// names it; a stop signal names itself and the last case whose answer is out, or, where a write
// of them stalled, the cases between which they end.
//
// A GNU parallel that gave no answer for too long with a job outstanding names that job, the
// first not complete, and how long it waited; one that did not end after its last answer says
// how long it was waited for, and that the answers are complete.
//
// Out of memory is not here: its line is written without new memory (run.cpp).
//
// Tested: tests/parallel_faults.sh (a job failed, timed out, a part of another release, output
// closed or full, the file size limit, TMPDIR, each stop signal, parallel stopped, parallel not
// ending), tests/parallel_lines.sh (a killed job, a host gone).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/parallel/gnu_parallel.hpp"
#include "driver/parallel/plan.hpp"

namespace freecells {

// The first job that did not complete, as the join and GNU parallel saw it.
struct JobFault {
  PlannedJob job;
  std::string join_why;   // why the join stopped at it (Join::why), where it stopped
  bool job_said = false;  // join_why is the job's own word
  bool join_stopped = false;
  int64_t timeout_seconds = 0;  // its time-out (job_timeout_seconds)
  JobEnd end;                   // the joblog's word on it
  std::string parallel_said;    // parallel's last line on its standard error
};

// A host that may keep files of the run: at the run's end it could not remove them.
struct GoneHost {
  std::string name;       // its login, as given
  std::string why;        // "no answer for N s", or ssh's last word
  std::string directory;  // where its files may remain, as its shell names it; empty: none
};

struct RunFault {
  enum class Kind {
    kNoRunFiles,          // the run's directory could not be made in `place`: `error`
    kParallelNotStarted,  // parallel could not be started (`error`): counted in this process
    kJobsCannotRun,       // `place`, which a job here runs, is not on PATH: counted likewise
    kNoFilesForParallel,  // the run's directory could not be made in `place` as parallel was to
                          // start (`error`; TMPDIR removed since the run's start): likewise
    kFileSizeLimited,     // a file size limit (ulimit -f) is set, which parallel's files of the
                          // jobs' answers would pass: likewise
    kAnswersNotWritten,   // a write of the answers after the first `answered` cases: `error`
    kJobFailed,           // `job`, and the hosts `gone`
    kStopped,             // stopped by `signal` once the first `answered` cases (to at most
                          // `answered_at_most`) were out
    kHostsGone,           // the run is complete, but the hosts `gone` may keep its files
    kParallelSilent,      // parallel gave no answer for `seconds` while `job` was outstanding
    kParallelNotEnded,    // every answer out, parallel had not ended `seconds` later
  };
  Kind kind;
  int error = 0;  // an errno value
  std::string place = {};
  JobFault job = {};
  int signal = 0;
  int64_t answered = 0;  // the cases whose answers are out
  // kStopped: the cases out once a write still under way is done, past `answered` if any.
  int64_t answered_at_most = 0;
  int64_t seconds = 0;
  std::vector<GoneHost> gone = {};
};

std::string failure_line(const RunFault& fault);

}  // namespace freecells
