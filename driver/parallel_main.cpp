// freecells-parallel [OPTIONS] [FILE]: a case stream counted over cores and hosts with GNU
// parallel, written as freecells writes it (driver/parallel/run.hpp).
#include <string_view>
#include <vector>

#include "driver/parallel/run.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0), argv + argc);
  return freecells::run_parallel_process(arguments);
}
