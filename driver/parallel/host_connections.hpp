// The hosts of a run of freecells-parallel, its connection to each, and how a job runs there.
//
// GNU parallel runs every job on this machine, in as many slots as the logins have; a job's
// command (job_command) picks its host from its slot, so that each host gets its slots' share,
// and runs the job there as one ssh session over the run's own connection to that host (ssh's
// ControlMaster, its socket in the run's directory), the job's bytes sent on the session's
// standard input by freecells-job --send and read there by freecells-job as FILE "-": no file
// of the run goes to a host, and a host needs nothing but a POSIX shell, timeout(1) and
// freecells-job. Each try of a job is noted in the run's directory with its host, so that a
// retried job (--retries) moves on to the next host, a host whose ssh failed is passed over,
// and the failure line names the host a job failed on (job_host).
//
// The run's connection to a host is started with parallel, so that the logins and parallel's own
// start overlap. Once its input closes, which happens when the run ends however it ends (the
// kernel closes it for a run that is killed), the host ends any job of the run still there
// (each is marked with the run's name: freecells-job --run). Every ssh of the run gives up on a
// host that gives no answer for the run's silence limit (ServerAliveInterval,
// ServerAliveCountMax, ConnectTimeout); a job on a host runs under timeout(1) there.
//
// Cost: one login a host a run; then one session a job, a few milliseconds on loopback
// (docs/performance.md, "Past one process").
//
// Tested: tests/parallel_test.cpp (the logins read, the quoting, the job command run through a
// stand-in for ssh: hosts by slot, retries, the host noted), tests/cluster_faults.sh (a job
// stopped, a host's network cut, its sshd killed, over four hosts) and tests/parallel_lines.sh,
// in .ci/run.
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
  // Its job slots: its "N/", else `otherwise`.
  int64_t slot_count(int64_t otherwise) const;
};
HostLogin read_login(std::string_view login);

// `text` as one word of a POSIX shell.
std::string shell_quoted(std::string_view text);

// How a host that stopped answering ends: the seconds of silence after which its ssh gives up,
// where --timeout does not set them.
inline constexpr int64_t kDefaultSilence = 30;

class HostConnections {
 public:
  // For the run's directory, at `directory` here, the run named `name` (a portable file name),
  // and its logins, each with `slots` slots where it names none; `silence` in seconds.
  HostConnections(std::vector<HostLogin> logins, std::string directory, std::string name,
                  int64_t silence, int64_t slots);
  ~HostConnections() { finish(0.5); }  // where the run did not finish them
  HostConnections(const HostConnections&) = delete;
  HostConnections& operator=(const HostConnections&) = delete;

  // The job slots over every login: parallel's -j.
  int64_t slots() const;
  // The command that runs a job, as shell text that its arguments follow: the job's slot (from
  // 1), its number in parallel ({#}), its time-out, then freecells-job's arguments for this
  // machine (--bytes OFFSET+LENGTH JOB FIRST FILE [I N]). On a host the job runs under
  // timeout(1) there (SIGKILL `kill_after` s after its SIGTERM); here, under timeout(1) too.
  std::string job_command(int64_t kill_after) const;
  // The login, as given, that job `number` was last tried on; empty if none.
  std::string job_host(int64_t number) const;

  // Starts one connection a host; one that cannot start is a host that does not answer.
  void start();
  // Waits, `seconds` at most, until each connection is up or has ended.
  void wait_up(double seconds);
  // Closes every connection's input, so that each host ends the run's jobs still there, and
  // waits `seconds` at most for them to end (then ends the rest). A connection that ended
  // earlier, but not for the host's silence, is tried once more, to end the jobs there. From
  // any thread, once.
  void finish(double seconds);

  const HostLogin& login(std::size_t i) const { return logins_[i]; }
  std::size_t size() const { return logins_.size(); }
  // After finish(): whether host `i` did not answer at the end (it may still run a job of the
  // run, until that job's time-out there), and why: "no answer for N s", or ssh's last word.
  bool gone(std::size_t i) const { return started_ && !logins_[i].here() && !links_[i].cleaned; }
  std::string why_gone(std::size_t i) const;
  int64_t silence() const { return silence_; }

 private:
  struct Link {
    pid_t pid = -1;      // its ssh, a process group of its own
    int input = -1;      // its input: closed, the host ends the run's jobs
    bool ended = false;  // and reaped, with `status`
    int status = 0;
    bool cleaned = false;
  };
  std::string ssh_options(std::size_t i, bool master) const;
  std::string remote_job(std::size_t i, int64_t kill_after) const;
  std::string control_path(std::size_t i) const;
  pid_t spawn(std::size_t i, int& input, bool again) const;
  bool silent(std::size_t i) const;  // host i's connection ended as the host stopped answering
  void reap(Link& link, bool block);

  std::vector<HostLogin> logins_;
  std::vector<Link> links_;
  std::string directory_, name_;
  int64_t silence_, slots_each_;
  bool shared_;  // the control sockets' paths fit
  // start(), wait_up() and finish() take it: a stop signal's thread may finish at any time.
  std::mutex mutex_;
  bool started_ = false, finished_ = false;
};

}  // namespace freecells
