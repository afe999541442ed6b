// The job slots of a run, over every host, as GNU parallel will fill them: -j N on each host,
// or as many as this machine has cores; an sshlogin "N/LOGIN" (after any "@GROUPS/") gives its
// host N. The plan deals its shares over these slots (plan.hpp). Reads the login file once.
//
// Tested: tests/parallel_test.cpp (ParallelHosts: each form of login and its slots).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/parallel/options.hpp"

namespace freecells {

// Every sshlogin of the run, from -S (comma-separated lists) and the login file, trimmed. False,
// with `error` set, where the login file cannot be read.
bool read_logins(const ParallelOptions& options, std::vector<std::string>& logins,
                 std::string& error);

// The slots of a host whose sshlogin names none: -j N, else this machine's cores.
int64_t slots_per_host(const ParallelOptions& options);

// The run's slots over every host into `slots` (at least 1). False, with `error` set, where
// the login file cannot be read.
bool count_slots(const ParallelOptions& options, int64_t& slots, std::string& error);

}  // namespace freecells
