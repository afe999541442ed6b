// freecells: reads cases from standard input and writes one result line per case.
// Command-line arguments are ignored. Exit status 0 after the terminating 0 0 0, 1 otherwise.
#include <unistd.h>

#include "driver/case_loop.hpp"
#include "driver/io.hpp"

int main() {
  freecells::FdSource input(STDIN_FILENO);
  freecells::FdSink output(STDOUT_FILENO);
  freecells::FdSink errors(STDERR_FILENO);
  return freecells::run_process(input, output, errors);
}
