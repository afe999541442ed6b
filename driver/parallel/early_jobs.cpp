// The first round of jobs, started here while GNU parallel starts (early_jobs.hpp).
#include "driver/parallel/early_jobs.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "driver/io.hpp"
#include "driver/parallel/gnu_parallel.hpp"

extern char** environ;

namespace freecells {

namespace {

// The script that the line's shell sources to take over early job $PARALLEL_SEQ (parallel's {#},
// the job's number, as the lines go in order): once, marked by a file that noclobber makes only
// where it is not yet there; then it waits for the job's status on its fifo, passes on its output
// and standard error, and ends as the job ended. A shell that outlives a signal it sent itself
// (one ignored since the run started) ends with the shell's status for that death. The fifo is
// opened for reading and writing first, which never waits, so that the open for reading alone
// never waits either; the run holds the only other end, so a run that has gone (SIGKILL) ends
// the read at once, and the shell with status 1, however late parallel started it.
constexpr std::string_view kTakeoverName = "early-job";
constexpr std::string_view kTakeover =
    "if { set -C; true >\"early-$PARALLEL_SEQ.taken\"; } 2>/dev/null; then\n"
    "  set +C\n"
    "  exec 3<>\"early-$PARALLEL_SEQ\" 4<\"early-$PARALLEL_SEQ\" 3>&-\n"
    "  read status <&4 || exit 1\n"
    "  cat \"early-$PARALLEL_SEQ.out\"\n"
    "  [ -s \"early-$PARALLEL_SEQ.err\" ] && cat \"early-$PARALLEL_SEQ.err\" >&2\n"
    "  case $status in\n"
    "  -*) ulimit -c 0; kill \"$status\" $$; exit $((128 - status)) ;;\n"
    "  esac\n"
    "  exit \"$status\"\n"
    "fi\n"
    "set +C\n";

std::string file_of(const RunDirectory& directory, int64_t number, std::string_view suffix) {
  return directory.path() + "/early-" + std::to_string(number) + std::string(suffix);
}

int pidfd_of(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// The job's end as the line's shell passes it on: "N" for status N, "-S" for a death by signal S;
// at its time-out, 124 as timeout(1) gives it, or a death by the SIGKILL that followed.
std::string status_text(int status, bool timed_out) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    if (!timed_out || signal == SIGKILL) return "-" + std::to_string(signal) + "\n";
  }
  if (timed_out) return "124\n";
  return std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 1) + "\n";
}

}  // namespace

std::string early_job_takeover() {
  return "[ -p early-{#} ] && . ./" + std::string(kTakeoverName) + ";";
}

std::string early_joblog(std::string_view log, const std::vector<EarlyRun>& runs) {
  std::string out;
  std::vector<bool> fixed(runs.size(), false);
  bool header = true;
  while (!log.empty()) {
    const std::size_t end = log.find('\n');
    std::string_view line = log.substr(0, end);
    const bool newline = end != std::string_view::npos;
    log.remove_prefix(newline ? end + 1 : log.size());
    // Seq, Host, Starttime, JobRuntime, then the rest as it was.
    std::size_t tabs[4] = {};
    std::size_t found = 0;
    for (std::size_t at = 0; found < 4; ++found) {
      at = line.find('\t', at);
      if (at == std::string_view::npos) break;
      tabs[found] = at++;
    }
    std::size_t run = runs.size();
    if (!header && found == 4) {
      const std::string_view seq = line.substr(0, tabs[0]);
      for (std::size_t i = 0; i < runs.size() && run == runs.size(); ++i) {
        if (!fixed[i] && seq == std::to_string(runs[i].number)) run = i;
      }
    }
    header = false;
    if (run == runs.size()) {
      out += line;
    } else {
      fixed[run] = true;
      char times[64];
      std::snprintf(times, sizeof times, "%.3f\t%10.3f", runs[run].start, runs[run].runtime);
      out += line.substr(0, tabs[1] + 1);
      out += times;
      out += line.substr(tabs[3]);
    }
    if (newline) out += '\n';
  }
  return out;
}

EarlyJobs::EarlyJobs(const RunDirectory& directory, int64_t slots, pid_t group)
    : directory_(directory), slots_(slots), group_(group) {}

// The take-over script and the watching thread, at the first early job. Any fault: no early jobs.
bool EarlyJobs::prepare() {
  prepared_ = true;
  const std::string script = directory_.path() + "/" + std::string(kTakeoverName);
  const int fd = open(script.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return !(broken_ = true);
  const bool written = FdSink(fd).write(kTakeover) == 0;
  if (close(fd) != 0 || !written) return !(broken_ = true);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) return !(broken_ = true);
  try {
    watcher_ = std::thread([this] { watch(); });
  } catch (const std::system_error&) {
    return !(broken_ = true);
  }
  return true;
}

bool EarlyJobs::start(const PlannedJob& job, const std::vector<std::string>& arguments,
                      int64_t timeout_seconds) {
  if (job.number > slots_ || group_ <= 0 || broken_ || (!prepared_ && !prepare())) return false;
  const std::string fifo = file_of(directory_, job.number, "");
  if (mkfifo(fifo.c_str(), 0600) != 0) return false;
  // Held for reading and writing: the shell's open of it never waits, and its status waits here.
  Job early;
  early.number = job.number;
  early.status = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  const int out = open(file_of(directory_, job.number, ".out").c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const int err = open(file_of(directory_, job.number, ".err").c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  int error = early.status < 0 || out < 0 || err < 0 ? EIO : 0;
  if (error == 0) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, directory_.path().c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, group_);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    std::vector<char*> argv = {const_cast<char*>("freecells-job")};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    early.start = joblog_clock();
    early.began = std::chrono::steady_clock::now();
    early.deadline = early.began + std::chrono::seconds(timeout_seconds);
    error = posix_spawnp(&early.pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  if (out >= 0) close(out);
  if (err >= 0) close(err);
  if (error == 0) early.pidfd = pidfd_of(early.pid);
  if (error == 0 && early.pidfd < 0) {
    // Not watched, it cannot be passed on: it goes, and its line runs the job anew.
    kill(early.pid, SIGKILL);
    while (waitpid(early.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    error = EIO;
  }
  if (error != 0) {
    // Its line must not take over a job that is not there.
    unlink(fifo.c_str());
    if (early.status >= 0) close(early.status);
    return false;
  }
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(early);
  }
  const uint64_t one = 1;
  (void)!write(wake_, &one, sizeof one);
  return true;
}

void EarlyJobs::ended(Job& job) {
  int status = 0;
  while (waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
  }
  job.runtime = std::chrono::duration<double>(std::chrono::steady_clock::now() - job.began).count();
  job.ended = true;
  close(job.pidfd);
  job.pidfd = -1;
  // A few bytes into an empty pipe: whole, at once.
  const std::string text = status_text(status, job.timed_out);
  (void)!write(job.status, text.data(), text.size());
}

// The watching thread: each early job's end, its time-out and the SIGKILL after it; at finish(),
// SIGKILL for every job still running, and the thread ends once each has ended.
void EarlyJobs::watch() {
  for (;;) {
    std::vector<pollfd> ready = {{wake_, POLLIN, 0}};
    std::vector<std::size_t> which;
    int wait_ms = -1;
    {
      const std::lock_guard lock(mutex_);
      const auto now = std::chrono::steady_clock::now();
      for (std::size_t i = 0; i < jobs_.size(); ++i) {
        Job& job = jobs_[i];
        if (job.ended) continue;
        if (finishing_) {
          kill(job.pid, SIGKILL);
        } else if (now >= job.deadline && !job.timed_out) {
          kill(job.pid, SIGTERM);
          kill(job.pid, SIGCONT);  // a stopped job takes the SIGTERM
          job.timed_out = true;
          job.deadline = now + std::chrono::seconds(kJobKillAfterSeconds);
        } else if (now >= job.deadline) {
          kill(job.pid, SIGKILL);
          job.deadline = std::chrono::steady_clock::time_point::max();
        }
        if (job.deadline != std::chrono::steady_clock::time_point::max()) {
          // Looked at again within an hour at most: an int of milliseconds holds it.
          const auto left = std::min<int64_t>(
              std::chrono::duration_cast<std::chrono::milliseconds>(job.deadline - now).count() + 1,
              3600 * 1000);
          wait_ms =
              wait_ms < 0 ? static_cast<int>(left) : std::min(wait_ms, static_cast<int>(left));
        }
        ready.push_back({job.pidfd, POLLIN, 0});
        which.push_back(i);
      }
      if (finishing_ && which.empty()) return;
    }
    if (poll(ready.data(), ready.size(), wait_ms) < 0 && errno != EINTR) return;
    if ((ready[0].revents & POLLIN) != 0) {
      uint64_t count = 0;
      (void)!read(wake_, &count, sizeof count);
    }
    const std::lock_guard lock(mutex_);
    for (std::size_t k = 0; k < which.size(); ++k) {
      if ((ready[k + 1].revents & POLLIN) != 0) ended(jobs_[which[k]]);
    }
  }
}

void EarlyJobs::finish() {
  if (!watcher_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  const uint64_t one = 1;
  (void)!write(wake_, &one, sizeof one);
  watcher_.join();
  for (Job& job : jobs_) {
    if (job.status >= 0) close(job.status);
    job.status = -1;
  }
  close(wake_);
  wake_ = -1;
}

void EarlyJobs::fix_joblog(const std::string& path) const {
  std::vector<EarlyRun> runs;
  {
    const std::lock_guard lock(mutex_);
    for (const Job& job : jobs_) {
      if (job.ended) runs.push_back({job.number, job.start, job.runtime});
    }
  }
  if (runs.empty()) return;
  std::ifstream in(path);
  if (!in) return;
  std::stringstream log;
  log << in.rdbuf();
  in.close();
  std::ofstream(path) << early_joblog(log.str(), runs);
}

}  // namespace freecells
