// freecells-parallel (run.hpp).
#include "driver/parallel/run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "driver/case_loop.hpp"
#include "driver/io.hpp"
#include "driver/job_frame.hpp"
#include "driver/parallel/job_table.hpp"
#include "driver/parallel/join.hpp"
#include "driver/parallel/options.hpp"
#include "driver/parallel/parallel_process.hpp"
#include "driver/parallel/plan.hpp"
#include "driver/parallel/run_directory.hpp"
#include "driver/parallel/slots.hpp"

namespace freecells {

namespace {

constexpr std::string_view kProgram = "freecells-parallel";

// Where the jobs' bytes are read from again: the input file, or its copy.
struct InputCopy {
  int source = -1;     // readable by offset
  uint64_t base = 0;   // the offset of the plan's first byte in it
  uint64_t bytes = 0;  // the bytes from there, where known
  int writer = -1;     // the copy being written, for a pipe
};

// Parallel runs in the run's directory: a relative name the caller gave is made absolute.
std::string absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char here[4096];
  return getcwd(here, sizeof here) != nullptr ? std::string(here) + "/" + path : path;
}

// GNU parallel's log of the jobs: the user's, or the run's own.
std::string joblog_path(const ParallelOptions& options, const RunDirectory& directory) {
  return options.joblog.empty() ? directory.path() + "/joblog" : absolute(options.joblog);
}

std::vector<std::string> parallel_arguments(const ParallelOptions& options,
                                            const RunDirectory& directory) {
  std::vector<std::string> a = {
      "parallel", "--keep-order", "--colsep", "\t",
      "--halt",   "soon,fail=1",  "--joblog", joblog_path(options, directory)};
  if (options.jobs) a.insert(a.end(), {"-j", std::to_string(*options.jobs)});
  for (const std::string& login : options.logins) a.insert(a.end(), {"-S", login});
  if (!options.login_file.empty()) a.insert(a.end(), {"--slf", absolute(options.login_file)});
  if (options.retries) a.insert(a.end(), {"--retries", std::to_string(*options.retries)});
  if (!options.hosts()) {
    a.emplace_back("freecells-job");
    return a;
  }
  // Each job's copy goes to its host before the job, into the login directory under the name
  // after "/./", and is removed there after it. Columns past the line's end are empty
  // arguments, which freecells-job ignores.
  a.insert(a.end(), {"--transferfile", "{1}", "--cleanup", "freecells-job", "{2}", "{3}",
                     "{=1 s:.*/\\./:: =}", "{4}", "{5}"});
  return a;
}

// The input as the jobs on this machine read it: a name in the run's directory. Where the
// input is a file, a link to this process's descriptor of it; else a copy of the input,
// written as the plan reads it.
constexpr std::string_view kInputName = "input";

// A job as parallel's input line, tab-separated. A job on this machine reads its bytes from the
// input: the line is freecells-job's arguments. One on a host reads the copy of its bytes sent
// there: the line is the copy's path, as --transferfile takes it (after "/./", the name it
// gets on the host), then JOB FIRST [I N]. Parallel runs in the run's directory.
std::string job_line(const PlannedJob& job) {
  const std::string parts =
      job.parts > 0 ? "\t" + std::to_string(job.part) + "\t" + std::to_string(job.parts) : "";
  if (!job.file.empty()) {
    return "././" + job.file + "\t" + std::to_string(job.number) + "\t" +
           std::to_string(job.first_case) + parts + "\n";
  }
  return "--bytes\t" + std::to_string(job.offset) + "+" + std::to_string(job.length) + "\t" +
         std::to_string(job.number) + "\t" + std::to_string(job.first_case) + "\t" +
         std::string(kInputName) + parts + "\n";
}

// What the joblog says of job `number`: its host, exit value and signal, where it ended.
struct JobEnd {
  std::string host;
  int exit_value = 0, signal = 0;
  bool found = false;
};
JobEnd read_joblog(const std::string& path, int64_t number) {
  JobEnd end;
  std::ifstream log(path);
  std::string line;
  std::getline(log, line);  // the header
  while (std::getline(log, line)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (int i = 0; i < 8; ++i) {
      const std::size_t tab = line.find('\t', start);
      if (tab == std::string::npos) break;
      fields.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    if (fields.size() < 8 || fields[0] != std::to_string(number)) continue;
    end = {fields[1], std::atoi(fields[6].c_str()), std::atoi(fields[7].c_str()), true};
  }
  return end;
}

// The last line parallel wrote on its standard error, if any.
std::string last_error_line(const std::string& path) {
  std::ifstream errors(path);
  std::string line, last;
  while (std::getline(errors, line)) {
    if (!line.empty()) last = line;
  }
  return last;
}

// A file input, for the jobs on this machine: a link named kInputName in the run's directory to
// this process's descriptor of it. 0 or an errno value (ENOENT without /proc).
int link_input(int fd, const RunDirectory& directory) {
  const std::string path = directory.path() + "/" + std::string(kInputName);
  const std::string descriptor = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
  if (symlink(descriptor.c_str(), path.c_str()) != 0) return errno;
  const int check = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (check < 0) return errno;
  close(check);
  return 0;
}

// Where the jobs' bytes are read again (InputCopy): a file input itself; a pipe's copy, named
// kInputName in the run's directory, made now. 0 or an errno value.
int open_input(int fd, RunDirectory& directory, InputCopy& copy) {
  struct stat status;
  const off_t at = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? lseek(fd, 0, SEEK_CUR) : -1;
  if (at >= 0) {
    copy.source = fd;
    copy.base = static_cast<uint64_t>(at);
    copy.bytes = static_cast<uint64_t>(std::max<off_t>(status.st_size - at, 0));
    return 0;
  }
  if (const int error = directory.make(); error != 0) return error;
  const std::string path = directory.path() + "/" + std::string(kInputName);
  copy.writer = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (copy.writer < 0) return errno;
  copy.source = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return copy.source < 0 ? errno : 0;
}

// Jobs go to parallel once the stream is worth it; until then they wait, and a stream that
// ends first is counted here.
class Dispatcher final : public JobTaker {
 public:
  Dispatcher(const ParallelOptions& options, RunDirectory& directory, JobTable& jobs, int64_t slots,
             const InputCopy& copy, Join& join)
      : options_(options), directory_(directory), jobs_(jobs), copy_(copy), join_(join) {
    // Parallel pays where the work spread over the slots saves more than its start, about
    // 0.3 s, with a margin: never for one local slot.
    const bool gains = options.hosts() || slots > 1;
    alone_below_ = options.spread ? 0
                   : gains        ? units_of_seconds(0.45) * slots / std::max<int64_t>(slots - 1, 1)
                                  : INT64_MAX;
    // Parallel is started a little before that, so that its start overlaps the reading.
    start_at_ = alone_below_ == INT64_MAX ? INT64_MAX : alone_below_ / 4;
  }

  bool take(const PlannedJob& job) override {
    jobs_.add(job);
    if (stop_.load()) return false;
    if (!sending_) {
      waiting_cost_ += job.cost;
      if (waiting_cost_ >= start_at_ && !parallel_.running() && !start_failed_) start();
      if (waiting_cost_ < alone_below_ || !parallel_.running()) return true;
      sending_ = true;
      for (int64_t number = 1; number < job.number; ++number) {
        if (!send(*jobs_.find(number))) return false;
      }
    }
    return send(job);
  }

  bool sending() const { return sending_; }
  ParallelProcess& parallel() { return parallel_; }
  // The join stopped: planning stops too.
  void stop() { stop_ = true; }
  const std::string& start_error() const { return start_error_; }
  // Waits for the join's thread to end.
  void finish_reading() {
    if (reader_.joinable()) reader_.join();
  }

 private:
  void start() {
    int error = directory_.make();
    // Jobs here read a file input through a link in the run's directory.
    if (error == 0 && copy_.writer < 0 && !options_.hosts())
      error = link_input(copy_.source, directory_);
    if (error == 0) error = parallel_.start(parallel_arguments(options_, directory_), directory_);
    if (error == 0) {
      reader_ = std::thread([this] { read_answers(); });
      return;
    }
    start_failed_ = true;
    start_error_ = std::string(kProgram) +
                   ": cannot start GNU parallel (parallel): " + std::strerror(error) +
                   "; counting in this process";
  }

  bool send(const PlannedJob& job) {
    PlannedJob sent = job;
    sent.offset += copy_.base;
    const std::string line = job_line(sent);
    FdSink sink(parallel_.input());
    return sink.write(line) == 0;  // EPIPE: parallel has ended
  }

  // The join's thread: parallel's output, until its end or the join stops.
  void read_answers();

  const ParallelOptions& options_;
  RunDirectory& directory_;
  JobTable& jobs_;
  const InputCopy& copy_;
  Join& join_;
  ParallelProcess parallel_;
  std::thread reader_;
  int64_t alone_below_, start_at_;
  int64_t waiting_cost_ = 0;
  bool sending_ = false, start_failed_ = false;
  std::atomic<bool> stop_{false};
  std::string start_error_;
};

void Dispatcher::read_answers() {
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    const ssize_t n = read(parallel_.output(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!join_.feed({buffer.data(), static_cast<std::size_t>(n)})) {
      stop();
      // Parallel logs a job as it passes on its output: a moment for the log to name the
      // failed job's host before parallel is stopped.
      const std::string log = joblog_path(options_, directory_);
      for (int wait = 0; wait < 50 && !read_joblog(log, join_.completed() + 1).found; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      parallel_.stop();
      break;
    }
  }
}

// The jobs counted in this process from the input's bytes, a dealt case whole, into `block`.
RunOutcome count_here(const JobTable& jobs, const InputCopy& copy, const std::string& name,
                      BlockSink& block) {
  for (int64_t number = 1; number <= jobs.planned(); ++number) {
    const PlannedJob job = *jobs.find(number);
    if (job.parts > 0 && job.part > 0) continue;
    RangeSource input(copy.source, copy.base + job.offset, job.length);
    const RunOutcome outcome = run_cases(input, block, {kProgram, name, job.first_case});
    if (outcome.exit_status != 0) return outcome;
  }
  if (const int error = block.flush(); error != 0) {
    return {1, std::string(kProgram) + ": cannot write the answers: " + std::strerror(error)};
  }
  return {0, {}};
}

struct Input {
  int fd = STDIN_FILENO;
  std::string name = "stdin";
};

// Every byte read from a pipe, also written to the input's copy.
class CopyingSource final : public InputSource {
 public:
  CopyingSource(int fd, int copy) : input_(fd), copy_(copy) {}
  std::ptrdiff_t read(std::span<char> buffer) override {
    const std::ptrdiff_t n = input_.read(buffer);
    if (n <= 0) return n;
    if (const int error = copy_.write({buffer.data(), static_cast<std::size_t>(n)}); error != 0) {
      return -error;
    }
    return n;
  }

 private:
  FdSource input_;
  FdSink copy_;
};

int misuse(OutputSink& errors, const std::string& what) {
  errors.write_line(std::string(kProgram) + ": " + what);
  return 2;
}

// Ends the process quietly by SIGPIPE, as a filter does when its reader has gone, once the
// run's files are removed.
[[noreturn]] void reader_gone(const RunDirectory& directory) {
  remove_directory(directory.path());
  die_by(SIGPIPE);
}

// The one line for the first job that did not complete: the job's own word where it gave one,
// else what the joblog (and parallel's last line) says of its end.
std::string job_failure(const Join& join, const JobTable& jobs, const std::string& joblog,
                        const RunDirectory& directory) {
  const int64_t failed = join.completed() + 1;
  const JobEnd end = read_joblog(joblog, failed);
  std::string why = join.job_said() ? join.why() : std::string();
  if (why.empty()) {
    why = end.found && end.signal != 0 ? "it was killed by signal " + std::to_string(end.signal)
          : end.found && end.exit_value != 0
              ? "it ended with status " + std::to_string(end.exit_value)
          : join.stopped() ? join.why()
                           : "it did not run to its end";
    const std::string said = last_error_line(directory.path() + "/parallel.stderr");
    if (!said.empty() && !(end.found && end.signal != 0)) why += " (" + said + ")";
  }
  const std::string host = !end.found        ? ""
                           : end.host == ":" ? " on this machine"
                                             : " on " + end.host;
  return std::string(kProgram) + ": job " + std::to_string(failed) + " (" +
         describe_job(*jobs.find(failed)) + ")" + host + " failed: " + why;
}

int run(const ParallelOptions& options, const Input& input, OutputSink& output,
        OutputSink& errors) {
  int64_t slots = 1;
  std::string slots_error;
  if (!count_slots(options, slots, slots_error)) return misuse(errors, slots_error);
  RunDirectory directory;
  InputCopy copy;
  int error_number = open_input(input.fd, directory, copy);
  // Jobs on hosts get copies of their bytes, made in the directory as they are planned.
  if (error_number == 0 && options.hosts()) error_number = directory.make();
  if (error_number != 0) {
    remove_directory(directory.path());
    errors.write_line(std::string(kProgram) + ": cannot make the run's files in " +
                      directory.parent() + ": " + std::strerror(error_number));
    return 1;
  }
  JobTable jobs;
  FdSink progress(STDERR_FILENO);
  Join join(jobs, output, deal_fingerprint_text(), options.bar ? &progress : nullptr);
  Dispatcher dispatcher(options, directory, jobs, slots, copy, join);

  PlanSettings settings{slots, options.hosts(), copy.bytes, copy.source, copy.base, {}};
  if (options.hosts()) {
    settings.directory = directory.path();
    settings.copy_prefix = directory.name() + "-";  // unique on the hosts too
  }
  FdSource file(input.fd);
  CopyingSource pipe(input.fd, copy.writer);
  InputSource& source = copy.writer >= 0 ? static_cast<InputSource&>(pipe) : file;
  RunOutcome outcome = plan_jobs(source, {kProgram, input.name}, settings, dispatcher);

  if (!dispatcher.sending()) {
    // Counted here: parallel, if started ahead, has had no job.
    if (dispatcher.parallel().running()) {
      dispatcher.parallel().stop();
      dispatcher.parallel().wait();
      dispatcher.finish_reading();
    }
    if (!dispatcher.start_error().empty()) errors.write_line(dispatcher.start_error());
    BlockSink block(output);
    const RunOutcome counted = count_here(jobs, copy, input.name, block);
    if (block.error() == EPIPE) reader_gone(directory);
    if (counted.exit_status != 0) outcome = counted;
  } else {
    dispatcher.parallel().close_input();
    dispatcher.finish_reading();  // the join stops parallel where it stops
    dispatcher.parallel().wait();
    if (join.write_error() == EPIPE) reader_gone(directory);
    if (join.write_error() != 0) {
      outcome = {1, std::string(kProgram) +
                        ": cannot write the answers: " + std::strerror(join.write_error())};
    } else if (join.stopped() || join.completed() < jobs.planned()) {
      outcome = {1, job_failure(join, jobs, joblog_path(options, directory), directory)};
    }
  }
  remove_directory(directory.path());
  if (options.bar && dispatcher.sending()) progress.write("\n");  // the bar's line ends
  if (!outcome.error.empty()) errors.write_line(outcome.error);
  return outcome.exit_status;
}

}  // namespace

int run_parallel_process(std::span<const std::string_view> arguments) {
  FdSink output(STDOUT_FILENO);
  FdSink errors(STDERR_FILENO);
  try {
    std::string error;
    const std::optional<ParallelOptions> options = read_options(arguments, error);
    if (!options) return misuse(errors, error);
    if (options->help) {
      output.write_line(kParallelUsage);
      return 0;
    }
    if (options->version) {
      output.write_line(std::string(kProgram) + " " + deal_fingerprint_text());
      return 0;
    }
    Input input;
    if (!options->file.empty()) {
      input.fd = open(options->file.c_str(), O_RDONLY | O_CLOEXEC);
      if (input.fd < 0) {
        const int open_error = errno;  // before anything else can set it
        errors.write_line(std::string(kProgram) + ": cannot open " + options->file + ": " +
                          std::strerror(open_error));
        return 1;
      }
      input.name = options->file;
    }
    return run(*options, input, output, errors);
  } catch (const std::bad_alloc&) {
    errors.write_line("freecells-parallel: out of memory");
    return 1;
  }
}

}  // namespace freecells
