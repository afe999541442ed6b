// Runs a built program as a child process: `input` on stdin (through a file), stdout and
// stderr captured, and optional resource limits, so tests can see exactly what a shell user
// would see.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace freecells::testing {

struct ProgramRun {
  std::string out;
  std::string err;
  int status;  // exit status, or 128 + signal; kTimedOut when it had to be killed
};

inline constexpr int kTimedOut = -1;

struct RunOptions {
  std::vector<std::string> arguments = {};  // after the program's name
  std::string stdout_path = {};  // where stdout goes; captured through a temporary file if empty
  int stdout_fd = -1;            // or an open descriptor that becomes the child's stdout
  uint64_t address_space_bytes = 0;  // RLIMIT_AS for the child; 0 leaves it unlimited
  int wall_seconds = 30;             // killed (status kTimedOut) after this long
  // When set, stdin is a pipe fed with these chunks, one call each, until one is empty or the
  // program stops reading; `input` is ignored. For inputs too large to keep whole.
  std::function<std::string()> next_input_chunk = {};
};

// The exit status of child `pid` (128 + signal if a signal ended it), or kTimedOut after
// killing it once `wall_seconds` have passed.
int wait_for_exit(pid_t pid, int wall_seconds);

ProgramRun run_program(const char* binary, const std::string& input,
                       const RunOptions& options = {});

}  // namespace freecells::testing
