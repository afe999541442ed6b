// GNU parallel's process (parallel_process.hpp).
#include "driver/parallel/parallel_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// Runs a child between two pipes, holding this process's ends in to_ and from_ until they are
// closed. The child's group is registered for stopping once the spawn succeeds and cleared once
// the child is reaped. Read the output to its end before calling wait, which blocks on the child's
// exit without draining the pipe.
extern char** environ;

namespace freecells {

int ParallelProcess::start(const std::vector<std::string>& arguments,
                           const RunDirectory& directory) {
  int in[2], out[2];
  // Close-on-exec leaves the child only the duplicates made below, so it holds no write end of its
  // own input and sees the end when to_ is closed.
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
  // File actions run in order, so this path is opened before the change of directory and a
  // relative one still resolves from this process's directory.
  const std::string errors = directory.path() + "/parallel.stderr";
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Job files are named relative to the run's directory.
  posix_spawn_file_actions_addchdir_np(&actions, directory.path().c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group, and none of this process's blocked signals: the dispositions are
  // the caller's, as for any child (a signal ignored under nohup stays ignored).
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int error = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The child's ends are closed here too; with out[1] left open, reading from_ would never reach
  // its end.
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
  // Resetting to -1 lets wait call this again after the caller has, without closing a reused
  // descriptor.
  to_ = -1;
}

void ParallelProcess::wait() {
  close_input();
  int status = 0;
  while (pid_ > 0 && waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  set_stopped_group(0);
  if (from_ >= 0) close(from_);
  from_ = -1;
  pid_ = -1;
}

}  // namespace freecells
