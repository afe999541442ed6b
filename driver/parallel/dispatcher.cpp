// The jobs' road to GNU parallel (dispatcher.hpp).
#include "driver/parallel/dispatcher.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>
#include <system_error>
#include <vector>

#include "driver/io.hpp"
#include "driver/parallel/failure_line.hpp"
#include "driver/parallel/stop_signals.hpp"

namespace freecells {

namespace {

// How long the first job waits for the hosts' connections: a login's time on a slow network.
constexpr double kHostsAwaited = 2.0;

// How often the join's thread looks at parallel's silence while it waits for its output.
constexpr int kWatchMilliseconds = 1000;
// Beyond the jobs' own bounds: parallel's start and its passing on of output on a busy machine.
constexpr int64_t kSilenceMarginSeconds = 10;

// The programs parallel runs for a job here, each to be found on PATH.
constexpr const char* kJobPrograms[] = {"timeout", "freecells-job"};

// Whether PATH holds an executable `name`.
bool on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view left = path != nullptr ? path : "";
  for (;;) {
    const std::size_t colon = left.find(':');
    std::string dir(left.substr(0, colon));
    if (dir.empty()) dir = ".";
    if (access((dir + "/" + std::string(name)).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    left.remove_prefix(colon + 1);
  }
}

}  // namespace

Dispatcher::Dispatcher(const ParallelOptions& options, RunDirectory& directory, JobTable& jobs,
                       int64_t slots, const JobBytes& bytes, Join& join, HostConnections* hosts)
    : options_(options),
      directory_(directory),
      jobs_(jobs),
      bytes_(bytes),
      join_(join),
      hosts_(hosts),
      slots_(slots) {
  // Parallel's start, with a margin, against the work the other slots take off this one.
  const bool gains = options.hosts() || slots > 1;
  alone_below_ = options.spread ? 0
                 : gains        ? units_of_seconds(0.45) * slots / std::max<int64_t>(slots - 1, 1)
                                : INT64_MAX;
  start_at_ = alone_below_ == INT64_MAX ? INT64_MAX : alone_below_ / 4;
}

bool Dispatcher::take(const PlannedJob& job) {
  jobs_.add(job);
  if (stop_.load()) return false;
  if (!sending_) {
    waiting_cost_ += job.cost;
    if (waiting_cost_ >= start_at_ && !parallel_.running() && !start_failed_) start();
    if (waiting_cost_ < alone_below_ || !parallel_.running()) return true;
    sending_ = true;
    if (hosts_ != nullptr) hosts_->wait_up(kHostsAwaited);
    for (int64_t number = 1; number < job.number; ++number) {
      if (!send(*jobs_.find(number))) return false;
    }
  }
  return send(job);
}

std::string Dispatcher::why_not_through_parallel() {
  // A job here that cannot start would fail every job: the stream is counted here instead.
  // A job on a host starts here too, its bytes sent by freecells-job.
  for (const char* program : kJobPrograms) {
    if (!on_path(program)) {
      return failure_line({.kind = RunFault::Kind::kJobsCannotRun, .place = program});
    }
  }
  // A file size limit holds parallel's files of the jobs' answers too, and would end the job whose
  // answers pass it: the stream is counted here, its answers ending at the limit as freecells'.
  if (file_size_limited()) return failure_line({.kind = RunFault::Kind::kFileSizeLimited});
  if (const int error = make_run_directory(directory_); error != 0) {
    // TMPDIR, tried at the run's start, has gone since.
    return failure_line({RunFault::Kind::kNoFilesForParallel, error, directory_.where()});
  }
  return {};
}

void Dispatcher::start() {
  if (std::string why = why_not_through_parallel(); !why.empty()) {
    start_failed_ = true;
    start_error_ = std::move(why);
    return;
  }
  // Jobs read a file input through a link in the run's directory, those on hosts too (their
  // bytes are sent from here).
  int error = bytes_.from_pipe() ? 0 : link_input(bytes_.source, directory_.path());
  if (error == 0 && hosts_ != nullptr) hosts_->start();
  // Here parallel is given the slots the early jobs fill, as the run counted them.
  ParallelOptions given = options_;
  if (hosts_ == nullptr && !given.jobs) given.jobs = slots_;
  if (error == 0) {
    error = parallel_.start(parallel_arguments(given, directory_, hosts_), directory_);
  }
  if (error != 0) {
    start_failed_ = true;
    start_error_ = failure_line({RunFault::Kind::kParallelNotStarted, error});
    return;
  }
  if (hosts_ == nullptr) early_ = std::make_unique<EarlyJobs>(directory_, slots_, parallel_.pid());
  try {
    reader_ = std::thread([this] { read_answers(); });
  } catch (const std::system_error&) {
    // Its stack cannot be mapped: memory running out, once parallel is stopped.
    parallel_.stop_group();
    parallel_.wait();
    throw std::bad_alloc();
  }
}

bool Dispatcher::send(const PlannedJob& job) {
  const int64_t timeout = job_timeout_seconds(job, options_);
  if (timeout > largest_timeout_.load()) largest_timeout_ = timeout;  // this thread alone writes
  sent_ = job.number;
  if (early_ != nullptr) early_->start(job, job_arguments(job, bytes_.base), timeout);
  FdSink sink(parallel_.input());
  return sink.write(job_line(job, bytes_.base, options_)) == 0;  // EPIPE: parallel has ended
}

void Dispatcher::finish_early_jobs() {
  if (early_ == nullptr) return;
  early_->finish();
  if (!options_.joblog.empty()) early_->fix_joblog(joblog_path(options_, directory_));
}

void Dispatcher::end_input() {
  const std::lock_guard lock(input_);
  input_ended_ = true;
  parallel_.close_input();
}

// Whether parallel owes an answer now: a job is outstanding, and parallel is not waiting for its
// next line (its input has ended, or holds bytes it has not read).
bool Dispatcher::awaits_parallel() {
  if (sent_.load() <= join_.completed()) return false;
  const std::lock_guard lock(input_);
  int unread = 0;
  return input_ended_ || (ioctl(parallel_.input(), FIONREAD, &unread) == 0 && unread > 0);
}

// Whether parallel owes nothing but its end: its input has ended and every job sent is complete
// in the join.
bool Dispatcher::owes_only_its_end() {
  if (sent_.load() > join_.completed()) return false;
  const std::lock_guard lock(input_);
  return input_ended_;
}

// Parallel ends moments after its last answer; on a host, its ssh may first wait for the host.
int64_t Dispatcher::end_bound_seconds() const {
  return ParallelProcess::kEndGraceSeconds + (hosts_ != nullptr ? hosts_->silence() : 0);
}

// With --keep-order the next answer waits for a slot to free (one job's run) and then for its
// own job, each run up to --retries times in all; a run is bounded by its time-out, timeout(1)'s
// kill after it and, on a host, ssh's silence limit.
int64_t Dispatcher::answer_bound_seconds() const {
  const int64_t runs = std::max<int64_t>(options_.retries.value_or(1), 1) + 1;
  const int64_t silence = hosts_ != nullptr ? hosts_->silence() : 0;
  return runs * (largest_timeout_.load() + kJobKillAfterSeconds + silence) + kSilenceMarginSeconds;
}

// The join's thread: parallel's output, until its end, the join stops, or parallel is silent
// past answer_bound_seconds while it owes an answer (awaits_parallel), or past end_bound_seconds
// once it owes only its end; then planning stops too. Silence while it owes neither (a slow
// stream) is never counted.
void Dispatcher::read_answers() {
  std::vector<char> buffer(std::size_t{1} << 20);
  auto quiet_since = std::chrono::steady_clock::now();
  for (;;) {
    pollfd ready{parallel_.output(), POLLIN, 0};
    const int events = poll(&ready, 1, kWatchMilliseconds);
    if (events < 0 && errno != EINTR) break;
    if (events <= 0) {
      const auto now = std::chrono::steady_clock::now();
      const bool owes_answer = awaits_parallel();
      const bool owes_end = !owes_answer && owes_only_its_end();
      if (!owes_answer && !owes_end) {
        quiet_since = now;
        continue;
      }
      const int64_t bound = owes_answer ? answer_bound_seconds() : end_bound_seconds();
      if (now - quiet_since < std::chrono::seconds(bound)) continue;
      (owes_answer ? silent_seconds_ : unended_seconds_) = bound;
      stop_ = true;
      parallel_.stop_and_drain();  // SIGKILL, after a grace, ends a stopped parallel too
      break;
    }
    const ssize_t n = read(parallel_.output(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    quiet_since = std::chrono::steady_clock::now();
    if (!join_.feed({buffer.data(), static_cast<std::size_t>(n)})) {
      stop_ = true;
      // Parallel logs a job as it passes on its output: a moment for the log to name the
      // failed job's host before parallel is stopped.
      const std::string log = joblog_path(options_, directory_);
      for (int wait = 0; wait < 50 && !read_joblog(log, join_.completed() + 1).found; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      parallel_.stop_and_drain();
      break;
    }
  }
}

}  // namespace freecells
