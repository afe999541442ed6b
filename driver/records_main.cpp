// freecells-records: reads a case stream from standard input and writes each case as one
// line (driver/records.hpp). Command-line arguments are ignored. Exit status 0 after the
// terminating 0 0 0, 1 otherwise.
#include <unistd.h>

#include "driver/io.hpp"
#include "driver/records.hpp"

int main() {
  freecells::FdSource input(STDIN_FILENO);
  freecells::FdSink output(STDOUT_FILENO);
  freecells::FdSink errors(STDERR_FILENO);
  return freecells::run_records_process(input, output, errors);
}
