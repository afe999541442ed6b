// --copy NAMES for the programs that time one case (freecells_methods, freecells_ways): the
// copies named (comma-separated, as in their tables: "merge-avx2,words-popcnt") run in place
// of each module's fastest, so that any copy this processor has can be timed without a
// rebuild. A name no table holds (board/copy_tables.hpp), or a copy this processor lacks or this
// build leaves out (board/cpu_features.hpp), ends the program.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "board/copy_tables.hpp"
#include "board/cpu_features.hpp"

namespace freecells::bench {

// The row named `name` in any table of copies: -1 where none is, 0 where this processor
// lacks it or this build leaves it out, 1 where it can run.
inline int copy_on_this_processor(std::string_view name) {
  int found = -1;
  for_each_copy_table([&](auto table) {
    for (const auto& row : table) {
      if (row.name == name) found = available(row) ? 1 : 0;
    }
  });
  return found;
}

// Takes "--copy NAMES" from the front of argv, if there, and prefers the copies it names.
inline void take_copy_option(int& argc, char**& argv) {
  if (argc < 3 || std::strcmp(argv[1], "--copy") != 0) return;
  const std::string_view names = argv[2];
  const bool refused = any_listed(names, [&](std::string_view name) {
    const int state = copy_on_this_processor(name);
    if (state == 1) return false;
    std::fprintf(stderr, "%s: --copy: %.*s %s\n", argv[0], static_cast<int>(name.size()),
                 name.data(),
                 state < 0 ? "is no copy's name"
                           : "needs what this processor lacks or this build leaves out");
    return true;
  });
  if (refused) std::exit(2);
  prefer_copies(names);
  argv[2] = argv[0];
  argv += 2;
  argc -= 2;
}

}  // namespace freecells::bench
