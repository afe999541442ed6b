/*
 * Starts a program with fork and execve, stdin coming from a file or from a pipe that a second
 * thread fills, and hands back its exit status with the text it wrote. The parent opens every
 * descriptor and builds argv before the fork, so the child only has to rewire and exec. Waiting
 * comes first, then joining the feeder, then reading the output files, which are complete once the
 * child has ended.
 */
#include "tests/program_runner.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace freecells::testing {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// In the forked child: only async-signal-safe calls until execve.
[[noreturn]] void exec_child(char* const* argv, int in_fd, int out_fd, int err_fd,
                             uint64_t address_space_bytes) {
  // dup2 clears close-on-exec on its copies, so 0, 1 and 2 survive execve while the O_CLOEXEC
  // originals close there.
  if (dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(127);
  if (address_space_bytes != 0) {
    // Limits outlast execve, so this one set here binds the new program.
    const rlimit limit{address_space_bytes, address_space_bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
  }
  signal(SIGPIPE, SIG_DFL);  // as a shell would start it, whatever the test runner does
  execve(argv[0], argv, environ);
  _exit(127);
}

// Writes the chunks into the pipe until they end or the reader has gone (EPIPE: SIGPIPE is
// blocked in this thread), then closes it.
void feed(int fd, const std::function<std::string()>& next_chunk) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  for (std::string chunk; !(chunk = next_chunk()).empty();) {
    // A write may take fewer bytes than asked: after 4096 of 10000, the next one starts at offset
    // 4096 with 5904 left.
    for (std::size_t done = 0; done < chunk.size();) {
      const ssize_t n = write(fd, chunk.data() + done, chunk.size() - done);
      if (n < 0) {
        close(fd);
        return;
      }
      done += static_cast<std::size_t>(n);
    }
  }
  close(fd);
}

}  // namespace

int wait_for_exit(pid_t pid, int wall_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wall_seconds);
  int raw = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs, so the loop polls every 2 ms until
  // it ends or the deadline passes.
  while (waitpid(pid, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed child, which would otherwise stay a zombie.
      waitpid(pid, &raw, 0);
      return kTimedOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A child ended by SIGPIPE (13) gives 141.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

ProgramRun run_program(const char* binary, const std::string& input, const RunOptions& options) {
  char dir_template[] = "/tmp/freecells-test-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string in = dir + "/in", out = dir + "/out", err = dir + "/err";
  std::ofstream(in, std::ios::binary) << input;

  int in_fd = -1, feed_fd = -1;
  if (options.next_input_chunk) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return {{}, {}, 127};
    in_fd = ends[0];
    feed_fd = ends[1];
  } else {
    in_fd = open(in.c_str(), O_RDONLY | O_CLOEXEC);
  }
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const bool own_stdout = options.stdout_fd < 0 && options.stdout_path.empty();
  const int out_fd = options.stdout_fd >= 0 ? options.stdout_fd
                                            : open((own_stdout ? out : options.stdout_path).c_str(),
                                                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

  // Built before the fork: the child may not allocate.
  std::vector<char*> argv{const_cast<char*>(binary)};
  for (const std::string& argument : options.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) exec_child(argv.data(), in_fd, out_fd, err_fd, options.address_space_bytes);
  // The parent must drop its read end of the pipe: while it stayed open, the feeder would never
  // get EPIPE after the child ended, and could block on a full pipe.
  for (const int fd : {in_fd, err_fd}) close(fd);
  // A descriptor passed in by the caller stays open, for the caller to close.
  if (options.stdout_fd < 0) close(out_fd);
  std::thread feeder;
  if (feed_fd >= 0) feeder = std::thread(feed, feed_fd, std::cref(options.next_input_chunk));

  ProgramRun run{{}, {}, pid < 0 ? 127 : wait_for_exit(pid, options.wall_seconds)};
  // The feeder holds a reference into options, so it has to finish before this function returns.
  if (feeder.joinable()) feeder.join();
  if (own_stdout) run.out = slurp(out);
  run.err = slurp(err);
  for (const std::string& path : {in, out, err}) std::remove(path.c_str());
  rmdir(dir.c_str());
  return run;
}

}  // namespace freecells::testing
