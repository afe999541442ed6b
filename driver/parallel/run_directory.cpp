// The run's directory and its stop signals (run_directory.hpp).
#include "driver/parallel/run_directory.hpp"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace freecells {

namespace {

// What an interrupt stops and removes; written before the signal thread starts, or atomically.
std::string interrupt_directory;
std::atomic<pid_t> interrupt_group{0};

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The stop signals the run takes: those not ignored when it started, for a signal ignored then
// (nohup, a background job of a script) stays ignored, as it would for any program.
sigset_t stop_signals() {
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

// Once the run has a directory every thread blocks these, and SIGPIPE; one thread waits for
// them (start_signal_thread).
void block_signals() {
  sigset_t set = stop_signals();
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void start_signal_thread() {
  std::thread([] {
    const sigset_t set = stop_signals();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    die_by(signal);
  }).detach();
}

}  // namespace

RunDirectory::RunDirectory() {
  const char* base = std::getenv("TMPDIR");
  parent_ = base != nullptr && *base != '\0' ? base : "/tmp";
}

int RunDirectory::make() {
  if (!path_.empty()) return 0;
  std::string path = parent_ + "/freecells-parallel.XXXXXX";
  if (mkdtemp(path.data()) == nullptr) return errno;
  path_ = path;
  name_ = path.substr(parent_.size() + 1);
  // From here an interrupt or a closed reader has something to clean up.
  interrupt_directory = path_;
  block_signals();
  start_signal_thread();
  return 0;
}

void remove_directory(const std::string& path) {
  if (path.empty()) return;
  if (DIR* dir = opendir(path.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
  }
  rmdir(path.c_str());
}

void set_stopped_group(pid_t group) { interrupt_group = group; }

void stop_group() {
  if (const pid_t group = interrupt_group.exchange(0); group > 0) kill(-group, SIGTERM);
}

void die_by(int signal) {
  stop_group();
  remove_directory(interrupt_directory);
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  raise(signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  _exit(128 + signal);
}

}  // namespace freecells
