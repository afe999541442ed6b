// freecells-job [--bytes OFFSET+LENGTH] JOB FIRST FILE [I N]: one job's answers in a frame
// (driver/job.hpp).
#include <unistd.h>

#include <string_view>
#include <vector>

#include "driver/heap_warmup.hpp"
#include "driver/io.hpp"
#include "driver/job.hpp"

int main(int argc, char** argv) {
  freecells::keep_freed_memory();  // before the first allocation
  const std::vector<std::string_view> arguments(argv + (argc > 0), argv + argc);
  freecells::FdSink output(STDOUT_FILENO);
  freecells::FdSink errors(STDERR_FILENO);
  return freecells::run_job_process(arguments, output, errors);
}
