// The signals that stop a run (stop_signals.hpp).
#include "driver/parallel/stop_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "driver/io.hpp"
#include "driver/parallel/failure_line.hpp"
#include "driver/parallel/host_connections.hpp"
#include "driver/parallel/own_group_spawn.hpp"
#include "driver/parallel/run_directory.hpp"

namespace freecells {

namespace {

// What a stop signal stops and removes: the directory under its lock, which is held while the
// directory is made, so that a signal then waits to remove it; the rest atomically.
std::string stopped_directory;
std::mutex stopped_directory_lock;
std::atomic<pid_t> stopped_group{0};
std::atomic<int64_t> answers_out{0};
// The cases out once the write under way (if any) is done.
std::atomic<int64_t> answers_out_after_write{0};
// Held by each write of the answers; a stop signal's line waits a moment for the one under way.
std::timed_mutex answers_writing;
// Set by a stop signal before its line: no write of the answers begins after it.
std::atomic<bool> stopping{false};
// Taken by the first of a stop signal's line and the run's own last line.
std::atomic<bool> last_line_taken{false};
std::atomic<HostConnections*> stopped_hosts{nullptr};
// Held by each draw of the progress bar; `progress_drawn` while the bar's line is not ended.
std::timed_mutex progress_lock;
std::atomic<bool> progress_drawn{false};

// How long a stop waits for the hosts to remove the run's directories: those that answer take
// a few milliseconds.
constexpr double kHostsGrace = 2.0;

// The write end of the pipe to the run's guardian (start_guardian), or -1.
int guardian_input = -1;
// From the guardian's SIGTERM of parallel's group to its SIGKILL.
constexpr auto kGuardianGrace = std::chrono::milliseconds(2000);

// Every signal whose default action ends the process. SIGPIPE here is one sent by kill: the one
// a write to a pipe without a reader raises is the writing thread's own, and shows there as
// EPIPE. The processor's faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS) are blocked
// like the rest, so that one sent by kill waits for the signal thread; a real fault is the
// faulting thread's own, which the kernel delivers at once, blocked or not, with its default
// action (a blocked handler does not run: the process dumps core there, as any program does).
const int kStopSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT,   SIGUSR1, SIGUSR2,
                            SIGALRM, SIGPIPE, SIGPROF,   SIGVTALRM, SIGXCPU, SIGXFSZ,
                            SIGIO,   SIGPWR,  SIGSTKFLT, SIGABRT,   SIGSEGV, SIGBUS,
                            SIGFPE,  SIGILL,  SIGTRAP,   SIGSYS};

bool ignored(int signal) {
  struct sigaction action;
  return sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// The stop signals the run takes, the real-time ones too: those not ignored when it started,
// for a signal ignored then (nohup, a background job of a script) stays ignored, as it would
// for any program.
sigset_t taken_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) {
    if (!ignored(signal)) sigaddset(&set, signal);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    if (!ignored(signal)) sigaddset(&set, signal);
  }
  return set;
}

// The stop signals taken, found once as the signals start (start_stop_signals).
sigset_t taken;
bool signals_started = false;

// Every thread blocks these, and SIGPIPE; one thread waits for them (start_signal_thread).
void block_signals(int how = SIG_BLOCK) {
  sigset_t set = taken;
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(how, &set, nullptr);
}

void start_signal_waiter();

// The guardian's life: it reads parallel's group as the run sets it until the pipe's end, which
// comes when the run has ended however it ended (SIGKILL too); then it stops that group (SIGTERM,
// SIGKILL a moment later where it is still there) and removes the run's directory, which a run
// that ended by itself has removed already.
[[noreturn]] void guard(int input, const std::string& directory) {
  setpgid(0, 0);  // a terminal's signals to the run's group pass it by
  // Nothing of the run's but the pipe: a reader of the run's output sees its end with the run's.
  if (input > 0) close_range(0, static_cast<unsigned>(input) - 1, 0);
  close_range(static_cast<unsigned>(input) + 1, ~0U, 0);
  pid_t group = 0, next = 0;
  for (;;) {
    const ssize_t n = read(input, &next, sizeof next);
    if (n == static_cast<ssize_t>(sizeof next)) {
      group = next;
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  if (group > 0 && kill(-group, SIGTERM) == 0) {
    kill_after(group, kGuardianGrace, [group](std::chrono::milliseconds left) {
      if (kill(-group, 0) != 0) return true;
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
      return false;
    });
  }
  remove_directory(directory);
  _exit(0);
}

// Starts the run's guardian, a child of its own that outlives the run by a moment, so that a run
// killed by SIGKILL leaves neither GNU parallel's group nor its directory. From the main thread,
// beside the signal thread alone, which holds no lock the child could want; a run without one
// (fork failed) goes on without.
void start_guardian(const std::string& directory) {
  // A run before this one in the process (a test's) has ended: its guardian ends at the pipe's
  // end, with nothing left to do.
  if (guardian_input >= 0) close(guardian_input);
  guardian_input = -1;
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return;
  const pid_t pid = fork();
  if (pid == 0) guard(pipe_ends[0], directory);
  close(pipe_ends[0]);
  if (pid < 0) {
    close(pipe_ends[1]);
    return;
  }
  guardian_input = pipe_ends[1];
}

// A thread that cannot start (its stack cannot be mapped) is memory running out: the run ends
// with its line, by std::bad_alloc, once the signals are unblocked again.
void start_signal_thread() {
  try {
    start_signal_waiter();
  } catch (const std::system_error&) {
    block_signals(SIG_UNBLOCK);
    signals_started = false;
    throw std::bad_alloc();
  }
}

void start_signal_waiter() {
  std::thread([] {
    int signal = 0;
    while (sigwait(&taken, &signal) != 0) {
    }
    // No write begins from here, and the one under way gets a moment: held from then to the
    // end, so that no answer follows the line. A write that takes longer (a reader that
    // stalls) is not waited for: the line then names the cases out before it and those it
    // holds, for it may yet go out, whole or in part.
    stopping = true;
    const bool written = answers_writing.try_lock_for(std::chrono::seconds(1));
    const int64_t out = answers_out.load();
    if (!last_line_taken.exchange(true)) {
      end_progress();
      FdSink(STDERR_FILENO)
          .write_line(
              failure_line({.kind = RunFault::Kind::kStopped,
                            .signal = signal,
                            .answered = out,
                            .answered_at_most = written ? out : answers_out_after_write.load()}));
    }
    die_by(signal);
  }).detach();
}

}  // namespace

void start_stop_signals() {
  if (signals_started) return;
  taken = taken_signals();
  block_signals();
  signals_started = true;
  start_signal_thread();
}

int make_run_directory(RunDirectory& directory) {
  if (directory.made()) return 0;
  start_stop_signals();
  {
    // A stop signal that comes while the directory is made waits here to remove it.
    const std::lock_guard lock(stopped_directory_lock);
    if (const int error = directory.make(); error != 0) return error;
    stopped_directory = directory.path();
  }
  start_guardian(directory.path());
  return 0;
}

int try_run_directory(const RunDirectory& directory) {
  start_stop_signals();
  // Held from the trial directory's making to its removal: a stop signal waits for both.
  const std::lock_guard lock(stopped_directory_lock);
  return directory.try_make();
}

void begin_answers_write(int64_t cases_after) {
  answers_writing.lock();
  // A stop signal is ending the process: this write would follow its line.
  if (stopping.load()) {
    answers_writing.unlock();  // for the signal's line, at once
    wait_for_the_end();
  }
  answers_out_after_write = cases_after;
}

void end_answers_write(int64_t cases_out) {
  answers_out = cases_out;
  answers_out_after_write = cases_out;
  answers_writing.unlock();
}

void take_last_line() {
  if (last_line_taken.exchange(true)) wait_for_the_end();
  end_progress();
}

void draw_progress(std::string_view bar) {
  const std::lock_guard lock(progress_lock);
  if (last_line_taken.load()) return;
  (void)FdSink(STDERR_FILENO).write(bar);
  progress_drawn = true;
}

void end_progress() {
  // A draw stalled on standard error is not waited for past a second: the line goes on anyway.
  const bool locked = progress_lock.try_lock_for(std::chrono::seconds(1));
  // Atomic, for a draw that holds the lock past that second may still set it.
  if (progress_drawn.exchange(false)) (void)FdSink(STDERR_FILENO).write("\n");
  if (locked) progress_lock.unlock();
}

void wait_for_the_end() {
  // Every thread but the signal thread blocks the stop signals: it ends the process.
  for (;;) pause();
}

bool ends_the_run(int signal) { return !ignored(signal); }

void set_stopped_group(pid_t group) {
  stopped_group = group;
  // One write of a few bytes into a pipe: whole, from any thread. A guardian gone: EPIPE.
  if (guardian_input >= 0) (void)!write(guardian_input, &group, sizeof group);
}

void stop_group() {
  if (const pid_t group = stopped_group.exchange(0); group > 0) kill(-group, SIGTERM);
}

void set_stopped_hosts(HostConnections* hosts) { stopped_hosts = hosts; }

void die_by(int signal) {
  stop_group();
  if (HostConnections* hosts = stopped_hosts.load(); hosts != nullptr) hosts->finish(kHostsGrace);
  {
    const std::lock_guard lock(stopped_directory_lock);
    // Moved aside first: a thread still making the run's files (an early job's, say) then finds
    // no directory where it makes them, so none is made after the removal.
    const std::string aside = stopped_directory + ".stopped";
    const bool moved =
        !stopped_directory.empty() && rename(stopped_directory.c_str(), aside.c_str()) == 0;
    remove_directory(moved ? aside : stopped_directory);
  }
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  raise(signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  _exit(128 + signal);
}

}  // namespace freecells
