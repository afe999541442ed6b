// The job slots of a run, over every host, as GNU parallel will fill them: -j N on each host,
// or as many as this machine has cores; an sshlogin "N/LOGIN" gives its host N.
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

// False, with `error` set, where the login file cannot be read.
bool count_slots(const ParallelOptions& options, int64_t& slots, std::string& error);

}  // namespace freecells
