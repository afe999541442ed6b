// Starting a child of freecells-parallel (GNU parallel, an ssh connection to a host) in a
// process group of its own, with none of this process's blocked signals: its dispositions are
// the caller's, as for any child (a signal ignored under nohup stays ignored), and Ctrl-C at a
// terminal reaches it only through the run, which stops its group. Tested through
// tests/parallel_faults.sh and tests/cluster_faults.sh.
#pragma once

#include <spawn.h>
#include <sys/types.h>

namespace freecells {

// posix_spawnp (search_path) or posix_spawn of argv with `actions`, the child leading a group
// of its own; 0 or an errno value.
int spawn_in_own_group(pid_t& pid, bool search_path, const posix_spawn_file_actions_t& actions,
                       char* const argv[]);

}  // namespace freecells
