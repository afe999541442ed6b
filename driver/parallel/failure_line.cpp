// The failure lines of freecells-parallel (failure_line.hpp).
#include "driver/parallel/failure_line.hpp"

#include <signal.h>
#include <string.h>

#include <cstring>

#include "driver/parallel/join.hpp"

namespace freecells {

namespace {

// SIGTERM; a real-time signal as SIGRTMIN+N.
std::string signal_name(int signal) {
  if (signal >= SIGRTMIN && signal <= SIGRTMAX) {
    return signal == SIGRTMIN ? "SIGRTMIN" : "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
  }
  const char* name = sigabbrev_np(signal);
  return name != nullptr ? "SIG" + std::string(name) : "signal " + std::to_string(signal);
}

// Why the job failed, in the words that the line ends with.
std::string why_job_failed(const JobFault& fault) {
  if (fault.job_said && !fault.join_why.empty()) return fault.join_why;
  const JobEnd& end = fault.end;
  const bool killed = end.found && end.signal != 0;
  // timeout(1)'s status for a job it ended at its time-out.
  const bool timed_out = end.found && end.exit_value == 124;
  if (timed_out) {
    return "it ran past its time-out of " + std::to_string(fault.timeout_seconds) + " s";
  }
  // A shell's status for a command it did not find, or could not run.
  if (end.found && !killed && (end.exit_value == 127 || end.exit_value == 126)) {
    return "it ended with status " + std::to_string(end.exit_value) + ": a program it runs " +
           "(timeout, freecells-job) " +
           (end.exit_value == 127 ? "was not found" : "could not be run") + " there";
  }
  // timeout(1), which runs every job, ends with 128+N where its job was killed by signal N.
  if (end.found && !killed && end.exit_value > 128 && end.exit_value <= 128 + SIGRTMAX) {
    return "it was killed by " + signal_name(end.exit_value - 128) + " (status " +
           std::to_string(end.exit_value) + ")";
  }
  std::string why = killed ? "it was killed by signal " + std::to_string(end.signal)
                    : end.found && end.exit_value != 0
                        ? "it ended with status " + std::to_string(end.exit_value)
                    : fault.join_stopped ? fault.join_why
                                         : "it did not run to its end";
  if (!fault.parallel_said.empty() && !killed) why += " (" + fault.parallel_said + ")";
  return why;
}

// Where a host's files may remain, after `separator`; nothing where none went there.
std::string kept(const GoneHost& host, std::string_view separator) {
  if (host.directory.empty()) return {};
  return std::string(separator) + "its files may remain in " + host.directory + " there";
}

// The hosts gone, but `named`, each as "; NAME: WHY[, its files may remain in DIR there]".
std::string others_gone(const std::vector<GoneHost>& gone, const std::string& named) {
  std::string others;
  for (const GoneHost& host : gone) {
    if (host.name != named) others += "; " + host.name + ": " + host.why + kept(host, ", ");
  }
  return others;
}

std::string job_failed(const JobFault& fault, const std::vector<GoneHost>& gone) {
  const std::string host = !fault.end.found        ? ""
                           : fault.end.host == ":" ? " on this machine"
                                                   : " on " + fault.end.host;
  std::string why = why_job_failed(fault);
  for (const GoneHost& there : gone) {
    // Its host went away under it: that is why, whatever its ssh's end looked like.
    if (fault.end.found && there.name == fault.end.host) {
      const std::string cause = fault.job_said ? why : there.why;
      why = cause + kept(there, "; ");
    }
  }
  return "job " + std::to_string(fault.job.number) + " (" + describe_job(fault.job) + ")" + host +
         " failed: " + why + others_gone(gone, fault.end.found ? fault.end.host : "");
}

// Where the answers end, as a stop signal found them.
std::string answers_end(const RunFault& fault) {
  if (fault.answered_at_most > fault.answered) {
    return "; a write of the answers stalled: between " + std::to_string(fault.answered) + " and " +
           std::to_string(fault.answered_at_most) + " cases are out";
  }
  return fault.answered > 0 ? "; the answers end after case " + std::to_string(fault.answered)
                            : "; no answer was out";
}

}  // namespace

std::string failure_line(const RunFault& fault) {
  const std::string error = std::strerror(fault.error);
  std::string what;
  switch (fault.kind) {
    case RunFault::Kind::kNoRunFiles:
      what = "cannot make the run's files in " + fault.place + ": " + error;
      break;
    case RunFault::Kind::kParallelNotStarted:
      what = "cannot start GNU parallel (parallel): " + error + "; counting in this process";
      break;
    case RunFault::Kind::kNoFilesForParallel:
      what = "cannot make the run's files in " + fault.place + ": " + error +
             "; counting in this process";
      break;
    case RunFault::Kind::kFileSizeLimited:
      what =
          "a file size limit is set (ulimit -f), which GNU parallel's files of the jobs' answers "
          "would pass; counting in this process";
      break;
    case RunFault::Kind::kJobsCannotRun:
      what = "cannot run the jobs through GNU parallel: " + fault.place +
             " is not on PATH; counting in this process";
      break;
    case RunFault::Kind::kAnswersNotWritten:
      what = "cannot write the result of case " + std::to_string(fault.answered + 1) + ": " + error;
      break;
    case RunFault::Kind::kJobFailed:
      what = job_failed(fault.job, fault.gone);
      break;
    case RunFault::Kind::kHostsGone:
      what = "the answers are complete, but" + others_gone(fault.gone, {}).substr(1);
      break;
    case RunFault::Kind::kParallelSilent:
      what = "GNU parallel gave no answer for " + std::to_string(fault.seconds) + " s while job " +
             std::to_string(fault.job.job.number) + " (" + describe_job(fault.job.job) +
             ") was outstanding; stopped";
      break;
    case RunFault::Kind::kParallelNotEnded:
      what = "the answers are complete, but GNU parallel had not ended " +
             std::to_string(fault.seconds) + " s after its last answer; stopped";
      break;
    case RunFault::Kind::kStopped:
      what = "stopped by " + signal_name(fault.signal) + answers_end(fault);
      break;
  }
  return "freecells-parallel: " + what;
}

}  // namespace freecells
