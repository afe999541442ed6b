// freecells-parallel (run.hpp): the run's story, from the arguments to the last line. What it
// speaks is in rooms of its own: the plan pass (plan.hpp), the jobs' road to GNU parallel
// (dispatcher.hpp) and parallel's own language (gnu_parallel.hpp), a job's bytes
// (job_bytes.hpp), the join (join.hpp), the failure lines (failure_line.hpp), the run's
// directory and the signals that stop it (run_directory.hpp, stop_signals.hpp).
#include "driver/parallel/run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "driver/case_loop.hpp"
#include "driver/case_stream.hpp"
#include "driver/io.hpp"
#include "driver/job_frame.hpp"
#include "driver/parallel/dispatcher.hpp"
#include "driver/parallel/failure_line.hpp"
#include "driver/parallel/gnu_parallel.hpp"
#include "driver/parallel/host_connections.hpp"
#include "driver/parallel/job_bytes.hpp"
#include "driver/parallel/job_table.hpp"
#include "driver/parallel/join.hpp"
#include "driver/parallel/options.hpp"
#include "driver/parallel/plan.hpp"
#include "driver/parallel/run_directory.hpp"
#include "driver/parallel/slots.hpp"
#include "driver/parallel/stop_signals.hpp"

namespace freecells {

namespace {

constexpr std::string_view kProgram = "freecells-parallel";

// The stream to count, as opened: standard input or FILE, named so in its error lines.
struct StreamInput {
  int fd = STDIN_FILENO;
  std::string name = "stdin";
};

// The answers on their way out: passed on, and the cases whose lines are out counted (a line a
// case, those of a write that failed part way too), for the line with which a stop signal or a
// failed write ends the run.
class AnsweredCases final : public OutputSink {
 public:
  explicit AnsweredCases(OutputSink& output) : output_(output) {}
  int write(std::string_view bytes) override {
    const int64_t lines = std::count(bytes.begin(), bytes.end(), '\n');
    begin_answers_write(cases_ + lines);
    const int error = output_.write(bytes);
    if (error_ == 0) error_ = error;
    if (error == 0) {
      cases_ += lines;
    } else {
      const std::string_view out = bytes.substr(0, output_.bytes_out_before_error());
      cases_ += std::count(out.begin(), out.end(), '\n');
    }
    end_answers_write(cases_);
    return error;
  }
  int64_t cases() const { return cases_; }
  int error() const { return error_; }  // the first failed write's errno value, else 0

 private:
  OutputSink& output_;
  int64_t cases_ = 0;
  int error_ = 0;
};

RunOutcome answers_not_written(int error, const AnsweredCases& answered) {
  return {1, failure_line({.kind = RunFault::Kind::kAnswersNotWritten,
                           .error = error,
                           .answered = answered.cases()})};
}

// The jobs counted in this process from the input's bytes, a dealt case whole, into `block`; the
// join's progress moves on with them (--bar), and `joblog`, where not empty, gets a line each.
RunOutcome count_here(const JobTable& jobs, const JobBytes& bytes, const std::string& name,
                      BlockSink& block, const AnsweredCases& answered, Join& join,
                      const std::string& joblog) {
  std::string log = joblog_header();
  const auto write_log = [&](const RunOutcome& outcome) {
    if (!joblog.empty()) std::ofstream(joblog) << log;
    return outcome;
  };
  for (int64_t number = 1; number <= jobs.planned(); ++number) {
    const PlannedJob job = *jobs.find(number);
    if (job.parts > 0 && job.part > 0) continue;
    RangeSource input = job_range(bytes, job.offset, job.length);
    const double start = joblog_clock();
    RunOutcome outcome = run_cases(input, block, {kProgram, name, job.first_case});
    // A case that failed (memory out) keeps the complete answers before it: they go out first,
    // and its line names its place in the whole stream, not in the job's bytes.
    if (outcome.exit_status != 0 && block.error() == 0) block.flush();
    if (outcome.exit_status != 0) {
      outcome.error = placed_in_stream(outcome.error, std::string(kProgram) + ": " + name + ":",
                                       place_in_stream(bytes, job.offset));
    }
    if (block.error() != 0) outcome = answers_not_written(block.error(), answered);
    if (outcome.exit_status != 0) return write_log(outcome);
    const int64_t last = job.parts > 0 ? number + job.parts - 1 : number;
    for (int64_t counted = number; counted <= last; ++counted) {
      log += joblog_line_counted_here(*jobs.find(counted), start, joblog_clock() - start);
    }
    join.counted_here(last);
  }
  const int error = block.flush();
  return write_log(error != 0 ? answers_not_written(error, answered) : RunOutcome{0, {}});
}

RunOutcome misuse(const std::string& what) { return {2, std::string(kProgram) + ": " + what}; }

// A write of the answers that the kernel refused with a signal ends the process by that signal,
// as it ends freecells, once the run's files are removed: SIGPIPE for a reader gone (EPIPE),
// quietly, as a filter does; SIGXFSZ for the output's file size limit (EFBIG), after the run's
// line. Where that signal was ignored when the run started, the run goes on to its write error's
// line and status 1 instead, as freecells does.
void end_by_write_signal(int error, const RunDirectory& directory, const AnsweredCases& answered,
                         OutputSink& errors) {
  const int signal = error == EPIPE ? SIGPIPE : error == EFBIG ? SIGXFSZ : 0;
  if (signal == 0 || !ends_the_run(signal)) return;
  if (signal == SIGXFSZ) {
    take_last_line();
    errors.write_line(answers_not_written(error, answered).error);
  }
  remove_directory(directory.path());
  die_by(signal);
}

// A stream from a pipe under a file size limit, counted straight from the pipe, a write a case,
// as freecells counts it: the pipe's copy would stop at the limit. A complete count ends with
// the note that says why it was counted here.
RunOutcome count_straight(const StreamInput& input, const RunDirectory& directory,
                          AnsweredCases& output, OutputSink& errors) {
  FdSource source(input.fd);
  const RunOutcome outcome = run_cases(source, output, {kProgram, input.name});
  if (output.error() != 0) {
    end_by_write_signal(output.error(), directory, output, errors);
    return answers_not_written(output.error(), output);
  }
  if (outcome.exit_status == 0) {
    take_last_line();
    errors.write_line(failure_line({.kind = RunFault::Kind::kFileSizeLimited}));
  }
  return outcome;
}

// The first job that did not complete, as the join and GNU parallel saw it; its host named by
// its login as given.
JobFault first_failed_job(const Join& join, const JobTable& jobs, const ParallelOptions& options,
                          const RunDirectory& directory, const HostConnections* hosts) {
  const int64_t failed = join.completed() + 1;
  const PlannedJob job = *jobs.find(failed);
  JobFault fault{job,
                 join.why(),
                 join.job_said(),
                 join.stopped(),
                 job_timeout_seconds(job, options),
                 read_joblog(joblog_path(options, directory), failed),
                 parallel_said(directory)};
  // Every job runs under parallel here: its host is the one its last try went to.
  if (hosts != nullptr) {
    if (std::string host = hosts->job_host(failed); !host.empty()) fault.end.host = std::move(host);
  }
  return fault;
}

// The run's connections to its hosts, for the logins given; null without hosts.
std::unique_ptr<HostConnections> connect_hosts(const ParallelOptions& options,
                                               const RunDirectory& directory) {
  if (!options.hosts()) return nullptr;
  std::vector<std::string> given;
  std::string error;
  read_logins(options, given, error);  // read once already, by count_slots
  std::vector<HostLogin> logins;
  for (const std::string& login : given) logins.push_back(read_login(login));
  // A job's time-out is also how long a host may stay silent.
  return std::make_unique<HostConnections>(std::move(logins), directory.path(), directory.name(),
                                           options.timeout.value_or(kDefaultSilence),
                                           slots_per_host(options));
}

// While it lives, a stop signal closes the run's connections to its hosts.
struct StoppedHosts {
  explicit StoppedHosts(HostConnections* hosts) { set_stopped_hosts(hosts); }
  ~StoppedHosts() { set_stopped_hosts(nullptr); }
  StoppedHosts(const StoppedHosts&) = delete;
  StoppedHosts& operator=(const StoppedHosts&) = delete;
};

// Closes the run's connections to its hosts, each host ending the run's jobs still there: the
// hosts that did not answer. No file of the run goes to a host.
std::vector<GoneHost> close_hosts(HostConnections* hosts) {
  std::vector<GoneHost> gone;
  if (hosts == nullptr) return gone;
  // A host gone is tried once more, for as long as ssh waits for an answer.
  hosts->finish(static_cast<double>(hosts->silence()) + 2);
  for (std::size_t i = 0; i < hosts->size(); ++i) {
    if (hosts->gone(i)) {
      gone.push_back({hosts->login(i).given, hosts->why_gone(i), {}});
    }
  }
  return gone;
}

// What a run through GNU parallel saw, once parallel, its jobs and the hosts are done.
struct ParallelEnd {
  const Dispatcher& dispatcher;
  const Join& join;
  const JobTable& jobs;
  const AnsweredCases& output;
  const ParallelOptions& options;
  const RunDirectory& directory;
  const HostConnections* hosts;
  const std::vector<GoneHost>& gone;
};

// The first fault of a run through GNU parallel, status 1 and its line; status 0 with no
// line where every answer is out and parallel ended by itself. A write that failed comes
// first, then parallel gone silent, then the first job that did not complete.
RunOutcome through_parallel(const ParallelEnd& end, bool ended_itself) {
  const Join& join = end.join;
  if (join.write_error() != 0) return answers_not_written(join.write_error(), end.output);
  if (end.dispatcher.silent_seconds() > 0) {
    JobFault job{};
    job.job = *end.jobs.find(join.completed() + 1);
    return {1, failure_line({.kind = RunFault::Kind::kParallelSilent,
                             .job = job,
                             .seconds = end.dispatcher.silent_seconds()})};
  }
  if (join.stopped() || join.completed() < end.jobs.planned()) {
    const JobFault job = first_failed_job(join, end.jobs, end.options, end.directory, end.hosts);
    return {1, failure_line({.kind = RunFault::Kind::kJobFailed, .job = job, .gone = end.gone})};
  }
  if (end.dispatcher.unended_seconds() > 0 || !ended_itself) {
    // Every answer is out, but parallel (and perhaps a job of its) did not end by itself.
    const int64_t waited = end.dispatcher.unended_seconds() > 0 ? end.dispatcher.unended_seconds()
                                                                : ParallelProcess::kEndGraceSeconds;
    return {1, failure_line({.kind = RunFault::Kind::kParallelNotEnded, .seconds = waited})};
  }
  return {0, {}};
}

// The run, once the options are read: its outcome, whose line the caller writes.
RunOutcome run(const ParallelOptions& options, const StreamInput& input, OutputSink& out,
               OutputSink& errors) {
  AnsweredCases output(out);
  int64_t slots = 1;
  std::string slots_error;
  if (!count_slots(options, slots, slots_error)) return misuse(slots_error);
  // The run's directory first, whatever the stream: a run that cannot make its files ends
  // here, the same for every stream, before anything is read. The jobs read the input where it
  // is, or a pipe's copy, and send a host's job its bytes on its ssh session. A file's stream
  // here has it made when GNU parallel starts (the dispatcher), for one counted in this process
  // needs none.
  RunDirectory directory;
  JobBytes bytes;
  const bool in_place = read_in_place(input.fd, bytes);
  const bool straight = !in_place && file_size_limited();
  int error = (in_place && !options.hosts()) || straight ? try_run_directory(directory)
                                                         : make_run_directory(directory);
  if (error == 0 && straight) return count_straight(input, directory, output, errors);
  if (error == 0 && !in_place) error = make_pipe_copy(directory.path(), bytes);
  if (error != 0) {
    remove_directory(directory.path());
    return {1, failure_line({RunFault::Kind::kNoRunFiles, error, directory.where()})};
  }
  JobTable jobs;
  ProgressBar progress;
  Join join(jobs, output, deal_fingerprint_text(), options.bar ? &progress : nullptr);
  const std::unique_ptr<HostConnections> hosts = connect_hosts(options, directory);
  const StoppedHosts stopped(hosts.get());
  Dispatcher dispatcher(options, directory, jobs, slots, bytes, join, hosts.get());

  // The plan pass, which hands each job to the dispatcher as it is planned. A job on a host
  // costs one ssh session over the run's connection there, a few milliseconds: its shares are
  // those of a job here, which end the slots together.
  const PlanSettings settings{slots, bytes.bytes};
  FdSource file(input.fd);
  PipeCopySource pipe(input.fd, bytes.writer);
  InputSource& source = bytes.from_pipe() ? static_cast<InputSource&>(pipe) : file;
  RunOutcome outcome = plan_jobs(source, {kProgram, input.name}, settings, dispatcher);

  std::vector<GoneHost> gone;
  if (!dispatcher.sending()) {
    // Counted here: parallel, if started ahead, has had no job.
    if (dispatcher.parallel().running()) {
      dispatcher.parallel().stop_group();
      // Parallel then owes only its end, which the reader waits for within its bound; the
      // reader is done before wait() closes the output it reads.
      dispatcher.end_input();
      dispatcher.finish_reading();
      dispatcher.parallel().wait();
      dispatcher.finish_early_jobs();
    }
    gone = close_hosts(hosts.get());
    BlockSink block(output);
    const RunOutcome counted =
        count_here(jobs, bytes, input.name, block, output, join,
                   options.joblog.empty() ? std::string() : joblog_path(options, directory));
    end_by_write_signal(block.error(), directory, output, errors);
    if (counted.exit_status != 0) outcome = counted;
  } else {
    dispatcher.end_input();
    dispatcher.finish_reading();  // the join stops parallel where it stops
    const bool ended_itself = dispatcher.parallel().wait();
    dispatcher.finish_early_jobs();
    gone = close_hosts(hosts.get());
    end_by_write_signal(join.write_error(), directory, output, errors);
    const RunOutcome through = through_parallel(
        {dispatcher, join, jobs, output, options, directory, hosts.get(), gone}, ended_itself);
    if (through.exit_status != 0) outcome = through;
  }
  // A complete run that could not clean a host says so, and stays complete; else one counted in
  // this process says why, at its end, so that a run that fails has its failure's line alone.
  const std::string note = !gone.empty()
                               ? failure_line({.kind = RunFault::Kind::kHostsGone, .gone = gone})
                               : dispatcher.start_error();
  if (outcome.error.empty() && !note.empty()) {
    take_last_line();
    errors.write_line(note);
  }
  remove_directory(directory.path());
  end_progress();
  return outcome;
}

}  // namespace

namespace {

// A standard descriptor that the caller closed is held by /dev/null, opened the other way, so
// that no file of the run takes its number and a write (or read) there fails with EBADF, as
// freecells' does ("cannot write the result of case 1: Bad file descriptor" for `>&-`).
void hold_closed_standard_descriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);  // the lowest free: `fd`
    }
  }
}

// The run's last line, where a stop signal has not written its own (stop_signals.hpp).
class LastLine final : public OutputSink {
 public:
  explicit LastLine(OutputSink& errors) : errors_(errors) {}
  int write(std::string_view bytes) override { return errors_.write(bytes); }
  int write_line(std::string_view text) override {
    take_last_line();
    return errors_.write_line(text);
  }

 private:
  OutputSink& errors_;
};

}  // namespace

int run_parallel_process(std::span<const std::string_view> arguments) {
  hold_closed_standard_descriptors();
  FdSink output(STDOUT_FILENO);
  FdSink errors(STDERR_FILENO);
  LastLine last_line(errors);
  // The one place this program catches memory running out outside the plan's reading, which
  // says where itself: "freecells-parallel: out of memory", status 1.
  return run_and_report(kProgram, last_line, [&]() -> RunOutcome {
    std::string error;
    const std::optional<ParallelOptions> options = read_options(arguments, error);
    if (!options) return misuse(error);
    if (options->help) {
      output.write_line(kParallelUsage);
      return {0, {}};
    }
    if (options->version) {
      output.write_line(std::string(kProgram) + " " + deal_fingerprint_text());
      return {0, {}};
    }
    // The lines of jobs here are this program's own, for any POSIX shell: the user's
    // PARALLEL_SHELL (or SHELL, which parallel takes without it), set for the user's own
    // commands, plays no part; with hosts too, whose jobs parallel runs here. Set before any
    // thread starts.
    setenv("PARALLEL_SHELL", "/bin/sh", 1);
    StreamInput input;
    if (!options->file.empty()) {
      input.fd = open_for_reading(options->file, kProgram, error);
      if (input.fd < 0) return {1, error};
      input.name = options->file;
    }
    return run(*options, input, output, errors);
  });
}

}  // namespace freecells
