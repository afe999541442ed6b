// Starting a child of freecells-parallel (GNU parallel, an ssh connection to a host) in a
// process group of its own, with none of this process's blocked signals: its dispositions are
// the caller's, as for any child (a signal ignored under nohup stays ignored), and Ctrl-C at a
// terminal reaches it only through the run, which stops its group; and ending such a group as
// timeout(1)'s --kill-after does, SIGKILL a grace after its SIGTERM. Tested through
// tests/parallel_faults.sh (parallel stopped, before and after its last answer; the run killed)
// and tests/cluster_faults.sh.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

#include <chrono>

namespace freecells {

// posix_spawnp (search_path) or posix_spawn of argv with `actions`, the child leading a group
// of its own; 0 or an errno value.
int spawn_in_own_group(pid_t& pid, bool search_path, const posix_spawn_file_actions_t& actions,
                       char* const argv[]);

// Once `group` has had its SIGTERM: calls `ended(left)`, which waits up to `left` for the group's
// end or a step towards it and says whether the end came, until it says so or `grace` has passed,
// then sends the group SIGKILL where it did not end. Whether it ended within the grace.
template <typename Ended>
bool kill_after(pid_t group, std::chrono::milliseconds grace, Ended ended) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (ended(left)) return true;
  }
  kill(-group, SIGKILL);
  return false;
}

}  // namespace freecells
