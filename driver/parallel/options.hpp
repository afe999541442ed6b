// The command line of freecells-parallel: freecells-parallel [OPTIONS] [FILE], read into
// ParallelOptions without touching the file system (the login file is read by slots.hpp).
// Misuse is one error line, which the run ends with status 2.
//
// Tested: tests/parallel_test.cpp (ParallelOptions: each form and each misuse, one table).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace freecells {

struct ParallelOptions {
  std::optional<int64_t> jobs;      // -j N: job slots on each host
  std::vector<std::string> logins;  // -S LOGINS, each as GNU parallel takes it
  std::string login_file;           // --slf FILE
  std::optional<int64_t> retries;   // --retries N
  std::optional<int64_t> timeout;   // --timeout SECONDS: a job running longer is ended
  bool bar = false;                 // --bar
  bool spread = false;              // --spread: through GNU parallel however small the stream
  std::string joblog;               // --joblog FILE: GNU parallel's log of the jobs, kept
  bool help = false, version = false;
  std::string file;  // empty: standard input
  bool hosts() const { return !logins.empty() || !login_file.empty(); }
};

// The options, or an error line (without the program's name) in `error`.
std::optional<ParallelOptions> read_options(std::span<const std::string_view> arguments,
                                            std::string& error);

constexpr std::string_view kParallelUsage =
    "usage: freecells-parallel [-j N] [-S LOGINS]... [--slf FILE] [--retries N] [--timeout "
    "SECONDS] "
    "[--bar] [--joblog FILE] [--spread] [FILE]";

}  // namespace freecells
