// freecells_chosen_copies [--as-avx2-only]: the copy each table of copies chooses on this
// processor in this build, one name a line, in board/copy_tables.hpp's order; with
// --as-avx2-only, the copies an AVX2-only build (-DFREECELLS_AVX2_ONLY=ON) chooses here.
// tests/emulated_cpus.sh compares the AVX2-only kind, chosen on the processor that runs CI, with
// what QEMU's Haswell (AVX2, no AVX-512) chooses, so that the kind the bench pages time as
// AVX2-only is the copies a real AVX2 processor runs. A test's tool: it links no test framework,
// and the program itself reads no argument for its choice.
#include <cstdio>
#include <cstring>

#include "board/copy_tables.hpp"
#include "board/cpu_features.hpp"

int main(int argc, char** argv) {
  using namespace freecells;
  const bool as_avx2_only = argc == 2 && std::strcmp(argv[1], "--as-avx2-only") == 0;
  if (argc > 2 || (argc == 2 && !as_avx2_only)) {
    std::fprintf(stderr, "usage: freecells_chosen_copies [--as-avx2-only]\n");
    return 2;
  }
  LeftOut left_out = left_out_of_this_build();
  if (as_avx2_only) left_out.sets = kAvx2OnlyLacks;
  for_each_copy_table([&](auto table) { std::puts(fastest_available(table, "", left_out).name); });
  return 0;
}
