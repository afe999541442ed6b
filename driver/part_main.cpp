// freecells-part I N: part I of N of the one case on standard input (driver/part.hpp).
#include <unistd.h>

#include <string_view>
#include <vector>

#include "driver/heap_warmup.hpp"
#include "driver/io.hpp"
#include "driver/part.hpp"

int main(int argc, char** argv) {
  freecells::keep_freed_memory();  // before the first allocation
  const std::vector<std::string_view> arguments(argv + (argc > 0), argv + argc);
  freecells::FdSource input(STDIN_FILENO);
  freecells::FdSink output(STDOUT_FILENO);
  freecells::FdSink errors(STDERR_FILENO);
  return freecells::run_part_process(arguments, input, output, errors);
}
