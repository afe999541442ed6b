// The run's directory, and the signals that stop a run of freecells-parallel.
//
// The directory lies under $TMPDIR (or /tmp), mode 700, and holds nothing but plain files. It is
// made when the run first needs it (a small stream counted in the process needs none). From
// then on SIGINT, SIGTERM and SIGHUP (those not ignored when the run started: under nohup
// SIGHUP stays ignored) stop GNU parallel's process group, remove the directory, and end the
// process by the signal it got; SIGPIPE shows as EPIPE, after which the run cleans up and ends
// by SIGPIPE itself (die_by). Before, they end the process as they would any filter.
//
// Tested: tests/parallel_lines.sh (an interrupt and a hang-up under nohup, mid-run).
#pragma once

#include <sys/types.h>

#include <string>

namespace freecells {

class RunDirectory {
 public:
  RunDirectory();
  // 0 or an errno value; once made, 0. Called from the main thread before any other starts, so
  // that every thread blocks the stop signals from then on.
  int make();
  const std::string& path() const { return path_; }
  const std::string& parent() const { return parent_; }
  const std::string& name() const { return name_; }

 private:
  std::string parent_, path_, name_;
};

// Removes a run's directory and the plain files in it; nothing for an empty path.
void remove_directory(const std::string& path);

// The process group that a stop signal stops (GNU parallel's), or 0 for none.
void set_stopped_group(pid_t group);
// Stops that group with SIGTERM, once.
void stop_group();

// Stops the group, removes the run's directory, and ends the process by `signal`.
[[noreturn]] void die_by(int signal);

}  // namespace freecells
