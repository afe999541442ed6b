// freecells_floor CASES: drains standard input in large blocks and writes CASES short lines
// with one write(2) each: the least that any filter flushing one line per case must spend.
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
  static char buffer[1 << 16];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  const long cases = argc > 1 ? std::atol(argv[1]) : 0;
  for (long c = 0; c < cases; ++c) {
    if (write(STDOUT_FILENO, "1\n", 2) != 2) return 1;
  }
  return 0;
}
