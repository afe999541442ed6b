// The hosts of a run of freecells-parallel and its connection to each: its sshlogins as GNU
// parallel takes them, and one ssh of the run's own a host, started with the run, that the
// jobs there share (ssh's ControlMaster, its socket in the run's directory) and that holds the
// run's directory on that host, NAME.UID under the host's TMPDIR or /tmp (mode 700): the host
// removes that directory, and any job of the run still there, once the connection's input
// closes, which happens when the run ends however it ends (the kernel closes it for a run that
// is killed). Every ssh of the run, the jobs' too, gives up on a host that gives no answer for
// the run's silence limit (ServerAliveInterval, ServerAliveCountMax, ConnectTimeout).
//
// Cost: one login a host a run; each job then opens sessions on it rather than logins of its
// own (three a job, as GNU parallel runs it: the directory its copy goes to, the copy sent by
// rsync, the job), of which the copy, rsync's start and handshake at both ends, costs most
// (docs/performance.md, "Past one process").
//
// Tested: tests/parallel_test.cpp (the logins read, the quoting), tests/cluster_faults.sh (a
// job stopped, a host's network cut, its sshd killed, over four hosts) and
// tests/parallel_lines.sh, in .ci/run.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace freecells {

// One sshlogin as GNU parallel takes it: [@GROUPS/][N/][SSH-COMMAND ]DESTINATION, or ":".
struct HostLogin {
  std::string slots;        // "@GROUPS/" and "N/", as given
  std::string given;        // the rest as given: how a line names the host
  std::string ssh;          // SSH-COMMAND, else $PARALLEL_SSH, else ssh (shell text)
  std::string destination;  // [USER@]HOST[:PORT]
  bool here() const { return given == ":"; }
};
HostLogin read_login(std::string_view login);

// `text` as one word of a POSIX shell.
std::string shell_quoted(std::string_view text);

// How a host that stopped answering ends: the seconds of silence after which its ssh gives up,
// where --timeout does not set them.
inline constexpr int64_t kDefaultSilence = 30;

class HostConnections {
 public:
  // For the run's directory, at `directory` here, named `name` (a portable file name) on the
  // hosts, and its logins; `silence` in seconds.
  HostConnections(std::vector<HostLogin> logins, std::string directory, std::string name,
                  int64_t silence);
  ~HostConnections() { finish(0.5); }  // where the run did not finish them
  HostConnections(const HostConnections&) = delete;
  HostConnections& operator=(const HostConnections&) = delete;

  // Login `i` as parallel gets it: the run's options on its ssh, through the host's connection.
  std::string parallel_login(std::size_t i) const;
  // GNU parallel's rsync options: the job's copy goes into the run's directory on the host,
  // which the first copy there makes, compressed at zlib's fastest level, which keeps most of
  // the default level's saving on a case stream's digits for a fraction of its time.
  std::string rsync_options() const;
  // The command that runs a job on a host, in the run's directory there, under timeout(1)
  // (SIGKILL `kill_after` s after its SIGTERM), its copy removed after it: its time-out, then
  // freecells-job's arguments follow.
  std::string job_command(int64_t kill_after) const;
  // The run's directory on a host, as the host's shell names it.
  std::string host_directory() const;

  // Starts one connection a host; one that cannot start is a host that does not answer.
  void start();
  // Waits, `seconds` at most, until each connection is up or has ended.
  void wait_up(double seconds);
  // Closes every connection's input, so that each host removes the run's directory, and waits
  // `seconds` at most for them to end (then ends the rest). A connection that ended earlier,
  // but not for the host's silence, is tried once more, to remove what the jobs there may have
  // left. From any thread, once.
  void finish(double seconds);

  // The login whose sshlogin the joblog names `host`: its index, or npos.
  static constexpr std::size_t npos = std::string::npos;
  std::size_t find(std::string_view host) const;
  const HostLogin& login(std::size_t i) const { return logins_[i]; }
  std::size_t size() const { return logins_.size(); }
  // After finish(): whether host `i` may keep files of the run (it never removed the run's
  // directory), and why: "no answer for N s", or ssh's last word.
  bool gone(std::size_t i) const { return started_ && !logins_[i].here() && !links_[i].cleaned; }
  std::string why_gone(std::size_t i) const;
  int64_t silence() const { return silence_; }

 private:
  struct Link {
    pid_t pid = -1;      // its ssh, a process group of its own
    int input = -1;      // its input: closed, the host removes the run's directory
    bool ended = false;  // and reaped, with `status`
    int status = 0;
    bool cleaned = false;
  };
  std::string ssh_options(std::size_t i, bool master) const;
  std::string control_path(std::size_t i) const;
  pid_t spawn(std::size_t i, int& input, bool again) const;
  bool silent(std::size_t i) const;  // host i's connection ended as the host stopped answering
  void reap(Link& link, bool block);

  std::vector<HostLogin> logins_;
  std::vector<Link> links_;
  std::string directory_, name_;
  int64_t silence_;
  bool shared_;  // the control sockets' paths fit
  // start(), wait_up() and finish() take it: a stop signal's thread may finish at any time.
  std::mutex mutex_;
  bool started_ = false, finished_ = false;
};

}  // namespace freecells
