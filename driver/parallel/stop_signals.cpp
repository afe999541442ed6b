// The signals that stop a run (stop_signals.hpp).
#include "driver/parallel/stop_signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "driver/io.hpp"
#include "driver/parallel/failure_line.hpp"
#include "driver/parallel/host_connections.hpp"
#include "driver/parallel/run_directory.hpp"

namespace freecells {

namespace {

// What a stop signal stops and removes; written before the signal thread starts, or atomically.
std::string stopped_directory;
std::atomic<pid_t> stopped_group{0};
std::atomic<int64_t> answers_out{0};
// Held by each write of the answers; a stop signal's line waits a moment for the one under way.
std::timed_mutex answers_writing;
std::atomic<HostConnections*> stopped_hosts{nullptr};

// How long a stop waits for the hosts to remove the run's directories: those that answer take
// a few milliseconds.
constexpr double kHostsGrace = 2.0;

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The stop signals the run takes: those not ignored when it started, for a signal ignored then
// (nohup, a background job of a script) stays ignored, as it would for any program.
sigset_t taken_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) {
    struct sigaction action;
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) {
      sigaddset(&set, signal);
    }
  }
  return set;
}

// Every thread blocks these, and SIGPIPE; one thread waits for them (start_signal_thread).
void block_signals(int how = SIG_BLOCK) {
  sigset_t set = taken_signals();
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(how, &set, nullptr);
}

void start_signal_waiter();

// A thread that cannot start (its stack cannot be mapped) is memory running out: the run ends
// with its line, by std::bad_alloc, once the signals are unblocked again.
void start_signal_thread() {
  try {
    start_signal_waiter();
  } catch (const std::system_error&) {
    block_signals(SIG_UNBLOCK);
    stopped_directory.clear();
    throw std::bad_alloc();
  }
}

void start_signal_waiter() {
  std::thread([] {
    const sigset_t set = taken_signals();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    // Held from here to the end, so that no answer follows the line. A write that takes longer
    // (a reader that stalls) is not waited for: the line then names the cases out before it.
    (void)answers_writing.try_lock_for(std::chrono::seconds(1));
    FdSink(STDERR_FILENO)
        .write_line(failure_line(
            {.kind = RunFault::Kind::kStopped, .signal = signal, .answered = answers_out.load()}));
    die_by(signal);
  }).detach();
}

}  // namespace

int make_run_directory(RunDirectory& directory) {
  if (directory.made()) return 0;
  // Blocked before the directory exists, so that a stop signal that comes while it is made
  // waits for the signal thread, which removes it.
  block_signals();
  if (const int error = directory.make(); error != 0) {
    block_signals(SIG_UNBLOCK);
    return error;
  }
  // From here a stop signal or a closed reader has something to clean up.
  stopped_directory = directory.path();
  start_signal_thread();
  return 0;
}

void begin_answers_write() { answers_writing.lock(); }

void end_answers_write(int64_t cases_out) {
  answers_out = cases_out;
  answers_writing.unlock();
}

void set_stopped_group(pid_t group) { stopped_group = group; }

void stop_group() {
  if (const pid_t group = stopped_group.exchange(0); group > 0) kill(-group, SIGTERM);
}

void set_stopped_hosts(HostConnections* hosts) { stopped_hosts = hosts; }

void die_by(int signal) {
  stop_group();
  if (HostConnections* hosts = stopped_hosts.load(); hosts != nullptr) hosts->finish(kHostsGrace);
  remove_directory(stopped_directory);
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  raise(signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  _exit(128 + signal);
}

}  // namespace freecells
