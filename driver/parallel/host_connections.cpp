// The hosts of a run and its connection to each (host_connections.hpp).
#include "driver/parallel/host_connections.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

#include "driver/parallel/own_group_spawn.hpp"

namespace freecells {

namespace {

// A control socket's path: ssh binds it under a name 17 bytes longer first, and a socket's
// path has at most 107 bytes.
constexpr std::size_t kLongestControlPath = 86;

// ssh's options and tokens take '%' as their escape.
std::string percent_escaped(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    escaped += c;
    if (c == '%') escaped += '%';
  }
  return escaped;
}

// The last line that is not empty of the file at `path`, without a final full stop.
std::string last_line(const std::string& path) {
  std::ifstream file(path);
  std::string line, last;
  while (std::getline(file, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) last = line;
  }
  if (!last.empty() && last.back() == '.') last.pop_back();
  return last;
}

}  // namespace

HostLogin read_login(std::string_view login) {
  HostLogin read;
  std::string_view rest = login;
  // As parallel reads it: "@GROUPS/", then "N/", then the ssh command up to the last space.
  if (rest.starts_with('@')) {
    const std::size_t slash = rest.find('/');
    const std::size_t end = slash == std::string_view::npos ? rest.size() : slash + 1;
    read.slots = rest.substr(0, end);
    rest.remove_prefix(end);
  }
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits > 0 && digits < rest.size() && rest[digits] == '/') {
    read.slots += rest.substr(0, digits + 1);
    rest.remove_prefix(digits + 1);
  }
  read.given = rest;
  if (const std::size_t space = rest.rfind(' '); space != std::string_view::npos) {
    read.ssh = rest.substr(0, space);
    read.destination = rest.substr(space + 1);
  } else {
    const char* ssh = std::getenv("PARALLEL_SSH");
    read.ssh = ssh != nullptr && *ssh != '\0' ? ssh : "ssh";
    read.destination = rest;
  }
  return read;
}

std::string shell_quoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

HostConnections::HostConnections(std::vector<HostLogin> logins, std::string directory,
                                 std::string name, int64_t silence)
    : logins_(std::move(logins)),
      links_(logins_.size()),
      directory_(std::move(directory)),
      name_(std::move(name)),
      silence_(silence),
      shared_(control_path(logins_.size()).size() <= kLongestControlPath) {}

std::string HostConnections::control_path(std::size_t i) const {
  return directory_ + "/h" + std::to_string(i);
}

// The user's number in its name, so that two logins of other users to one host, or to hosts
// that share a /tmp, keep apart.
std::string HostConnections::host_directory() const {
  return "${TMPDIR:-/tmp}/" + name_ + ".$(id -u)";
}

// Every ssh of the run gives up on a host silent for `silence_` seconds: it asks once a second
// once the host has said nothing for a second. The jobs' share the host's connection where
// it is up, and else log in alone.
std::string HostConnections::ssh_options(std::size_t i, bool master) const {
  const std::string silence = std::to_string(silence_);
  // A user's RemoteCommand or RequestTTY (a terminal turns the bytes sent into a terminal's)
  // would take the place of the run's command or change what it reads.
  std::string options = "-o ServerAliveInterval=1 -o ServerAliveCountMax=" + silence +
                        " -o ConnectTimeout=" + silence + " -o RemoteCommand=none -o RequestTTY=no";
  if (shared_) {
    options += " -o " + shell_quoted("ControlPath=" + percent_escaped(control_path(i)));
    options += master ? " -o ControlMaster=yes -o ControlPersist=no" : " -o ControlMaster=no";
  }
  // The run's own connection asks no one for a password: its input is the run's pipe.
  if (master) options += " -o BatchMode=yes";
  return options;
}

std::string HostConnections::parallel_login(std::size_t i) const {
  const HostLogin& login = logins_[i];
  if (login.here()) return login.slots + login.given;
  return login.slots + login.ssh + " " + ssh_options(i, false) + " " + login.destination;
}

std::string HostConnections::rsync_options() const {
  const std::string into = "d=\"" + host_directory() +
                           "\"; mkdir -p -m 700 \"$d\" && [ -O \"$d\" ] && cd \"$d\" && "
                           "exec rsync \"$@\"";
  return "-rlDzR --compress-level=1 --rsync-path=" +
         shell_quoted("sh -c " + shell_quoted(into) + " sh");
}

std::string HostConnections::job_command(int64_t kill_after) const {
  const std::string job = "cd \"" + host_directory() + "\" || exit 1; t=$1; shift; " +
                          "timeout --kill-after=" + std::to_string(kill_after) +
                          " \"$t\" freecells-job \"$@\"; s=$?; rm -f -- \"$3\"; exit $s";
  return "sh -c " + shell_quoted(job) + " sh";
}

pid_t HostConnections::spawn(std::size_t i, int& input, bool again) const {
  const HostLogin& login = logins_[i];
  // Once its input closes the host stops the run's jobs still there, whose file arguments are
  // ./NAME-N, removes the run's directory, and the scripts that GNU parallel writes into its
  // TMPDIR for a job and that the job removes as it starts, where a job was killed before
  // (they name the job's file). The pattern "[.]/NAME-" finds those and not this command
  // itself. Its status is the removal's.
  const std::string job_file = "'[.]/" + name_ + "-'";
  const std::string keep = "cat >/dev/null; pkill -KILL -f " + job_file +
                           " 2>/dev/null; rm -rf \"" + host_directory() +
                           "\"; s=$?; for f in \"${TMPDIR:-/tmp}\"/par-job-*; do if grep -qs -- " +
                           job_file + " \"$f\"; then rm -f -- \"$f\"; fi; done; exit $s";
  // ssh takes HOST:PORT as an ssh:// destination.
  const std::string& to = login.destination;
  const bool port = to.find(':') != std::string::npos && to.find(':') == to.rfind(':');
  const std::string command = login.ssh + " " + ssh_options(i, true) + " " +
                              shell_quoted(port ? "ssh://" + to : to) + " " +
                              shell_quoted("sh -c " + shell_quoted(keep));
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // What ssh says: why_gone() reads the first try's.
  const std::string said = control_path(i) + (again ? ".said-again" : ".said");
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, said.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // A group of its own, so that Ctrl-C at a terminal leaves it to close the run's files.
  std::string shell = "/bin/sh", flag = "-c", text = command;
  char* argv[] = {shell.data(), flag.data(), text.data(), nullptr};
  pid_t pid = -1;
  const int error = spawn_in_own_group(pid, false, actions, argv);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[0]);
  if (error != 0) {
    close(pipe_ends[1]);
    return -1;
  }
  input = pipe_ends[1];
  return pid;
}

void HostConnections::start() {
  const std::lock_guard<std::mutex> alone(mutex_);
  if (started_) return;
  started_ = true;
  for (std::size_t i = 0; i < logins_.size(); ++i) {
    if (logins_[i].here()) continue;
    Link& link = links_[i];
    link.pid = spawn(i, link.input, false);
    link.ended = link.pid < 0;
  }
}

void HostConnections::reap(Link& link, bool block) {
  if (link.ended || link.pid < 0) return;
  int status = 0;
  pid_t got;
  while ((got = waitpid(link.pid, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
  }
  if (got != link.pid) return;
  link.ended = true;
  link.status = status;
}

void HostConnections::wait_up(double seconds) {
  if (!shared_ || !started_) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    bool waiting = false;
    {
      const std::lock_guard<std::mutex> alone(mutex_);
      if (finished_) return;
      for (std::size_t i = 0; i < logins_.size(); ++i) {
        Link& link = links_[i];
        reap(link, false);
        struct stat socket;
        if (!link.ended && link.pid > 0 && stat(control_path(i).c_str(), &socket) != 0) {
          waiting = true;
        }
      }
    }
    if (!waiting || std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void HostConnections::finish(double seconds) {
  const std::lock_guard<std::mutex> alone(mutex_);
  if (finished_ || !started_) return;
  finished_ = true;
  for (std::size_t i = 0; i < logins_.size(); ++i) {
    Link& link = links_[i];
    if (logins_[i].here()) continue;
    reap(link, false);
    if (link.ended && !silent(i)) {
      // Ended early (its sshd went away, or refused it), not for silence: once more, for what
      // the jobs there may have left since.
      link = {};
      link.pid = spawn(i, link.input, true);
      link.ended = link.pid < 0;
    }
    if (link.input >= 0) close(link.input);
    link.input = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    bool waiting = false;
    for (Link& link : links_) {
      reap(link, false);
      waiting = waiting || (!link.ended && link.pid > 0);
    }
    if (!waiting || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (Link& link : links_) {
    if (!link.ended && link.pid > 0) {
      kill(-link.pid, SIGKILL);
      reap(link, true);
    }
    link.cleaned =
        link.ended && link.pid > 0 && WIFEXITED(link.status) && WEXITSTATUS(link.status) == 0;
  }
}

std::size_t HostConnections::find(std::string_view host) const {
  for (std::size_t i = 0; i < logins_.size(); ++i) {
    const std::string login = parallel_login(i).substr(logins_[i].slots.size());
    if (host == login || host == logins_[i].given) return i;
  }
  return npos;
}

// ssh's words for a host that stopped answering, or never did.
bool HostConnections::silent(std::size_t i) const {
  const std::string said = last_line(control_path(i) + ".said");
  return said.find("not responding") != std::string::npos ||
         said.find("timed out") != std::string::npos;
}

std::string HostConnections::why_gone(std::size_t i) const {
  const std::string said = last_line(control_path(i) + ".said");
  if (said.empty() || silent(i)) return "no answer for " + std::to_string(silence_) + " s";
  return said;
}

}  // namespace freecells
