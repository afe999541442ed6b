// The hosts of a run and its connection to each (host_connections.hpp).
#include "driver/parallel/host_connections.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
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

// How ssh takes a login's destination: HOST:PORT as an ssh:// one.
std::string ssh_destination(const HostLogin& login) {
  const std::string& to = login.destination;
  const bool port = to.find(':') != std::string::npos && to.find(':') == to.rfind(':');
  return port ? "ssh://" + to : to;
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

int64_t HostLogin::slot_count(int64_t otherwise) const {
  // "N/" is the last field of `slots`, after any "@GROUPS/".
  std::string_view field = slots;
  if (field.ends_with('/')) field.remove_suffix(1);
  field = field.substr(field.rfind('/') == std::string_view::npos ? 0 : field.rfind('/') + 1);
  int64_t n = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), n);
  return error == std::errc() && end == field.data() + field.size() && n > 0 ? n : otherwise;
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
                                 std::string name, int64_t silence, int64_t slots)
    : logins_(std::move(logins)),
      links_(logins_.size()),
      directory_(std::move(directory)),
      name_(std::move(name)),
      silence_(silence),
      slots_each_(slots),
      shared_(control_path(logins_.size()).size() <= kLongestControlPath) {}

std::string HostConnections::control_path(std::size_t i) const {
  return directory_ + "/h" + std::to_string(i);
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

int64_t HostConnections::slots() const {
  int64_t slots = 0;
  for (const HostLogin& login : logins_) slots += login.slot_count(slots_each_);
  return std::max<int64_t>(slots, 1);
}

// The command that host `i` runs for a job: freecells-job under timeout(1), marked with the
// run's name, reading its bytes on standard input. The local shell fills in its numbers: $t the
// time-out, then JOB FIRST and I N of freecells-job's arguments ($3 $4 $6 $7). The host's shell
// stays as timeout's parent ("; exit", not exec), so that a job killed by signal N ends the
// session with its status 128+N: a session whose command dies by a signal ends ssh with 255,
// which here means a host gone.
std::string HostConnections::remote_job(std::size_t i, int64_t kill_after) const {
  const HostLogin& login = logins_[i];
  return login.ssh + " " + ssh_options(i, false) + " " + shell_quoted(ssh_destination(login)) +
         " \"timeout --kill-after=" + std::to_string(kill_after) + " $t freecells-job --run " +
         name_ + " $3 $4 - $6 $7; exit\"";
}

// $1 the slot, $2 the job's number, $3 its time-out, then freecells-job's arguments. Runs in
// the run's directory, where hosts-N holds the host of each try of job N, one a line, and
// gone-H marks host H, whose ssh failed (status 255).
std::string HostConnections::job_command(int64_t kill_after) const {
  const std::size_t hosts = logins_.size();
  std::string script = "s=$1 q=$2 t=$3; shift 3; ";
  // The slots 1..N of the first login, the next ones of the second, and so on.
  int64_t last = 0;
  for (std::size_t i = 0; i + 1 < hosts; ++i) {
    last += logins_[i].slot_count(slots_each_);
    script += (i == 0 ? "if" : "elif") + std::string(" [ \"$s\" -le ") + std::to_string(last) +
              " ]; then h=" + std::to_string(i) + "; ";
  }
  script += hosts > 1 ? "else h=" + std::to_string(hosts - 1) + "; fi; " : "h=0; ";
  // Each earlier try moves the job one host on; a host gone is passed over while another is left.
  const std::string count = std::to_string(hosts);
  script += "n=0; if [ -e hosts-$q ]; then while read -r _; do n=$((n+1)); done <hosts-$q; fi; ";
  script += "h=$(((h+n)%" + count + ")); k=0; while [ -e gone-$h ] && [ $k -lt " + count +
            " ]; do h=$(((h+1)%" + count + ")); k=$((k+1)); done; echo $h >>hosts-$q; case $h in ";
  for (std::size_t i = 0; i < hosts; ++i) {
    script += std::to_string(i) + ") ";
    if (logins_[i].here()) {
      script += "exec timeout --kill-after=" + std::to_string(kill_after) +
                " \"$t\" freecells-job \"$@\";; ";
    } else {
      script += "freecells-job --send \"$2\" \"$5\" | " + remote_job(i, kill_after) +
                "; r=$?; if [ $r = 255 ]; then : >gone-" + std::to_string(i) + "; fi; exit $r;; ";
    }
  }
  script += "esac";
  return "sh -c " + shell_quoted(script) + " sh";
}

std::string HostConnections::job_host(int64_t number) const {
  std::ifstream tries(directory_ + "/hosts-" + std::to_string(number));
  std::string line, last;
  while (std::getline(tries, line)) last = line;
  std::size_t i = 0;
  const auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), i);
  if (last.empty() || error != std::errc() || end != last.data() + last.size() ||
      i >= logins_.size()) {
    return {};
  }
  return logins_[i].given;
}

pid_t HostConnections::spawn(std::size_t i, int& input, bool again) const {
  const HostLogin& login = logins_[i];
  // Once its input closes the host ends the run's jobs still there, freecells-job marked with
  // the run's name (the pattern's "^" passes over this command itself), and says it answered.
  const std::string keep =
      "cat >/dev/null; pkill -KILL -f '^freecells-job --run " + name_ + " ' 2>/dev/null; exit 0";
  const std::string command = login.ssh + " " + ssh_options(i, true) + " " +
                              shell_quoted(ssh_destination(login)) + " " +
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
      // Ended early (its sshd went away, or refused it), not for silence: once more, for the
      // jobs there.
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
