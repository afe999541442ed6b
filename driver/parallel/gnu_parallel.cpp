// GNU parallel as freecells-parallel speaks to it (gnu_parallel.hpp).
#include "driver/parallel/gnu_parallel.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "driver/parallel/early_jobs.hpp"
#include "driver/parallel/host_connections.hpp"
#include "driver/parallel/job_bytes.hpp"
#include "driver/parallel/join.hpp"
#include "driver/parallel/own_group_spawn.hpp"
#include "driver/parallel/stop_signals.hpp"

namespace freecells {

namespace {

// Parallel's standard error, a name in the run's directory.
constexpr std::string_view kErrorsName = "parallel.stderr";

// Parallel runs in the run's directory: a relative name the caller gave is made absolute.
std::string absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char here[4096];
  return getcwd(here, sizeof here) != nullptr ? std::string(here) + "/" + path : path;
}

std::string in_directory(const RunDirectory& directory, std::string_view name) {
  return directory.path() + "/" + std::string(name);
}

}  // namespace

std::string joblog_path(const ParallelOptions& options, const RunDirectory& directory) {
  return options.joblog.empty() ? in_directory(directory, "joblog") : absolute(options.joblog);
}

std::vector<std::string> parallel_arguments(const ParallelOptions& options,
                                            const RunDirectory& directory,
                                            const HostConnections* hosts) {
  // --plain: the user's own settings ($PARALLEL, ~/.parallel/config) cannot change the jobs'
  // command or their output's form. --tmpdir: the jobs' buffered output lies in the run's
  // directory, which every way out of the run removes, a parallel killed too.
  std::vector<std::string> a = {"parallel", "--plain", "--keep-order", "--colsep", "\t"};
  a.insert(a.end(), {"--halt", "soon,fail=1", "--tmpdir", directory.path()});
  a.insert(a.end(), {"--joblog", joblog_path(options, directory)});
  // With hosts every job runs here too, in as many slots as the logins have, and its command
  // takes it to the host of its slot ({%}): host_connections.hpp.
  if (hosts != nullptr) {
    a.insert(a.end(), {"-j", std::to_string(hosts->slots())});
  } else if (options.jobs) {
    a.insert(a.end(), {"-j", std::to_string(*options.jobs)});
  }
  if (options.retries) a.insert(a.end(), {"--retries", std::to_string(*options.retries)});
  // Every job runs under timeout(1), its time-out the line's first column: a job that runs
  // past it gets SIGTERM (and SIGCONT, so that a stopped one takes it), then SIGKILL
  // kJobKillAfterSeconds later, as a failure that --retries runs again. Columns past the line's
  // end are empty arguments, which freecells-job ignores. The job's shell (/bin/sh) gives way to
  // timeout(1) (exec), so that parallel sees a job killed by a signal as killed by it, not as the
  // shell's status 128+N.
  // A job that this process started early (early_jobs.hpp) is taken over by its line, once.
  if (hosts == nullptr) {
    a.insert(a.end(), {early_job_takeover(), "exec", "timeout",
                       "--kill-after=" + std::to_string(kJobKillAfterSeconds), "{1}",
                       "freecells-job", "{2}", "{3}", "{4}", "{5}", "{6}", "{7}", "{8}"});
    return a;
  }
  a.insert(a.end(), {"exec", hosts->job_command(kJobKillAfterSeconds), "{%}", "{#}", "{1}", "{2}",
                     "{3}", "{4}", "{5}", "{6}", "{7}", "{8}"});
  return a;
}

int64_t job_timeout_seconds(const PlannedJob& job, const ParallelOptions& options) {
  if (options.timeout) return *options.timeout;
  const int64_t estimate = job.cost / units_of_seconds(1.0) + 1;  // rounded up
  return std::max(kLeastJobTimeoutSeconds, kJobTimeoutSlack * estimate);
}

// Tab-separated: the job's time-out, then freecells-job's arguments, which read its bytes from
// the input here (job_bytes.hpp), as a job on a host gets them too. Parallel runs in the run's
// directory.
std::string job_line(const PlannedJob& job, uint64_t base, const ParallelOptions& options) {
  std::string line = std::to_string(job_timeout_seconds(job, options)) + "\t";
  for (const std::string& argument : job_arguments(job, base)) line += argument + "\t";
  line.back() = '\n';
  return line;
}

std::vector<std::string> job_arguments(const PlannedJob& job, uint64_t base) {
  std::vector<std::string> a = {
      "--bytes", std::to_string(base + job.offset) + "+" + std::to_string(job.length),
      std::to_string(job.number), std::to_string(job.first_case), std::string(kInputName)};
  if (job.parts > 0) a.insert(a.end(), {std::to_string(job.part), std::to_string(job.parts)});
  return a;
}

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

std::string joblog_header() {
  return "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n";
}

double joblog_clock() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string joblog_line_counted_here(const PlannedJob& job, double start, double runtime) {
  char times[64];
  std::snprintf(times, sizeof times, "%.3f\t%.3f", start, runtime);
  return std::to_string(job.number) + "\t:\t" + times +
         "\t0\t0\t0\t0\tcounted in freecells-parallel's own process (" + describe_job(job) + ")\n";
}

std::string parallel_said(const RunDirectory& directory) {
  std::ifstream errors(in_directory(directory, kErrorsName));
  std::string line, last;
  while (std::getline(errors, line)) {
    if (!line.empty()) last = line;
  }
  return last;
}

int ParallelProcess::start(const std::vector<std::string>& arguments,
                           const RunDirectory& directory) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return errno;
  if (pipe2(out, O_CLOEXEC) != 0) {
    const int error = errno;
    close(in[0]);
    close(in[1]);
    return error;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const std::string errors = in_directory(directory, kErrorsName);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Job files are named relative to the run's directory.
  posix_spawn_file_actions_addchdir_np(&actions, directory.path().c_str());
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int error = spawn_in_own_group(pid_, true, actions, argv.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (error != 0) {
    close(in[1]);
    close(out[0]);
    pid_ = -1;
    return error;
  }
  set_stopped_group(pid_);
  to_ = in[1];
  from_ = out[0];
  return 0;
}

void ParallelProcess::close_input() {
  if (to_ >= 0) close(to_);
  to_ = -1;
}

void ParallelProcess::stop_group() { freecells::stop_group(); }

void ParallelProcess::stop_and_drain() {
  stop_group();
  char dropped[1 << 16];
  // Reads and drops what parallel writes for up to `wait_ms` (-1: no bound): whether its output
  // has ended.
  const auto drained = [&](int wait_ms) {
    pollfd ready{from_, POLLIN, 0};
    const int events = poll(&ready, 1, wait_ms);
    if (events < 0 && errno != EINTR) return true;
    if (events <= 0) return false;
    const ssize_t n = read(from_, dropped, sizeof dropped);
    return n == 0 || (n < 0 && errno != EINTR);
  };
  // The group is parallel's own, not yet waited for.
  if (kill_after(pid_, std::chrono::milliseconds(kStopGraceMilliseconds),
                 [&](std::chrono::milliseconds left) {
                   return drained(static_cast<int>(left.count()));
                 })) {
    return;
  }
  while (!drained(-1)) {
  }
}

bool ParallelProcess::wait() {
  close_input();
  const auto waited = [this](int options) {
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid_, &status, options)) < 0 && errno == EINTR) {
    }
    return ended != 0;  // ended, or not a child to wait for
  };
  bool ended_itself = true;
  if (pid_ > 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kEndGraceSeconds);
    bool ended = waited(WNOHANG);
    // Looked at each millisecond: parallel ends a few after its output, and the run with it.
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ended = waited(WNOHANG);
    }
    if (!ended) {
      ended_itself = false;
      kill(-pid_, SIGTERM);  // not yet waited for: the group is still parallel's
      kill_after(pid_, std::chrono::milliseconds(kStopGraceMilliseconds),
                 [](std::chrono::milliseconds left) {
                   std::this_thread::sleep_for(left);
                   return false;
                 });
      waited(0);
    }
  }
  set_stopped_group(0);
  if (from_ >= 0) close(from_);
  from_ = -1;
  pid_ = -1;
  return ended_itself;
}

}  // namespace freecells
