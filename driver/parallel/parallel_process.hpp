// GNU parallel as freecells-parallel runs it: started in a process group of its own (which a
// stop signal stops: run_directory.hpp), with its standard input and output on pipes of this
// process, its standard error in the run's directory, and the run's directory as its working
// directory, where the job files are named.
//
// Tested: tests/parallel_lines.sh and tests/parallel_test.cpp, through freecells-parallel.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "driver/parallel/run_directory.hpp"

namespace freecells {

class ParallelProcess {
 public:
  // Starts `arguments` (argv[0] found on PATH). 0 or an errno value.
  int start(const std::vector<std::string>& arguments, const RunDirectory& directory);
  bool running() const { return pid_ > 0; }
  int input() const { return to_; }
  int output() const { return from_; }
  void close_input();
  void stop() { stop_group(); }
  // Waits for parallel's end. How each job ended is in the joblog; parallel's own status adds
  // nothing to it.
  void wait();

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
};

}  // namespace freecells
