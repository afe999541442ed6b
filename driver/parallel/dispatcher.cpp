// The jobs' road to GNU parallel (dispatcher.hpp).
#include "driver/parallel/dispatcher.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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

}  // namespace

Dispatcher::Dispatcher(const ParallelOptions& options, RunDirectory& directory, JobTable& jobs,
                       int64_t slots, const JobBytes& bytes, Join& join, HostConnections* hosts)
    : options_(options),
      directory_(directory),
      jobs_(jobs),
      bytes_(bytes),
      join_(join),
      hosts_(hosts) {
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

void Dispatcher::start() {
  int error = make_run_directory(directory_);
  // Jobs here read a file input through a link in the run's directory.
  if (error == 0 && !bytes_.from_pipe() && !options_.hosts()) {
    error = link_input(bytes_.source, directory_.path());
  }
  if (error == 0 && hosts_ != nullptr) hosts_->start();
  if (error == 0) {
    error = parallel_.start(parallel_arguments(options_, directory_, hosts_), directory_);
  }
  if (error == 0) {
    try {
      reader_ = std::thread([this] { read_answers(); });
    } catch (const std::system_error&) {
      // Its stack cannot be mapped: memory running out, once parallel is stopped.
      parallel_.stop_group();
      parallel_.wait();
      throw std::bad_alloc();
    }
    return;
  }
  start_failed_ = true;
  start_error_ = failure_line({RunFault::Kind::kParallelNotStarted, error});
}

bool Dispatcher::send(const PlannedJob& job) {
  FdSink sink(parallel_.input());
  return sink.write(job_line(job, bytes_.base, options_)) == 0;  // EPIPE: parallel has ended
}

// The join's thread: parallel's output, until its end or the join stops; then planning stops
// too.
void Dispatcher::read_answers() {
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    const ssize_t n = read(parallel_.output(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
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
