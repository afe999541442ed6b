// A child in a process group of its own (own_group_spawn.hpp).
#include "driver/parallel/own_group_spawn.hpp"

#include <signal.h>
#include <unistd.h>

// Spawns a child that leads its own process group and starts with an empty signal mask, returning
// the spawn's error directly instead of through errno.
extern char** environ;

namespace freecells {

int spawn_in_own_group(pid_t& pid, bool search_path, const posix_spawn_file_actions_t& actions,
                       char* const argv[]) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  // Group 0 means the child's own pid, so a caller can signal the whole group as -pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  const int error = search_path ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv, environ)
                                : posix_spawn(&pid, argv[0], &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  return error;
}

}  // namespace freecells
