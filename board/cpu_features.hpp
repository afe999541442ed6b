// The instruction sets of the vector copies, one list a copy. Each list is both the target a
// copy is compiled for (gnu::target(LIST)) and what the processor must have for the copy to
// be chosen (processor_has(LIST)), so the two cannot drift apart: a copy compiled for an
// instruction set the processor lacks is never run.
//
// Tested: tests/cpu_features_test.cpp (every list names only sets processor_has knows, and a
// list with an unknown name is refused); .ci/run runs the program on emulated processors
// without AVX (qemu -cpu Nehalem) and without popcnt (-cpu qemu64).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The word loop (board/count/word_loops.cpp): 512-bit vectors with a vector popcount, and the
// popcount instruction alone.
#define FREECELLS_WORDS_AVX512 "avx512f,avx512bw,avx512vl,avx512vpopcntdq,popcnt"
#define FREECELLS_WORDS_POPCNT "popcnt"
// Counting the bits of a word array (board/bit_count.cpp).
#define FREECELLS_BITS_POPCNT "popcnt"
// The merges (board/count/sorted_merge_*.cpp). GCC turns AVX512DQ on with VP2INTERSECT, so
// that copy may hold DQ instructions (kmovb) and names it.
#define FREECELLS_MERGE_VP2INTERSECT "avx512f,avx512dq,avx512vp2intersect,popcnt"
#define FREECELLS_MERGE_AVX2 "avx2,popcnt"
// The sums of ranks (board/count/rank_sums_avx512.cpp).
#define FREECELLS_RANKS_AVX512 "avx512f"

namespace freecells {

// Whether the processor (and the operating system, for the vector registers) supports every
// instruction set in the comma-separated list (true for an empty one); false for a name it
// does not know.
bool processor_has(std::string_view features);

// Whether processor_has knows the instruction set `name` (on x86-64).
bool processor_feature_known(std::string_view name);

// One copy of a loop, a row of its module's table of copies (word_loops.cpp, sorted_merge.cpp):
// which copy, its name, the instruction sets it is compiled for (one list above, "" for the
// portable copy) and its price in the cost model's units (cost_units.hpp). A table lists its
// copies fastest first and ends with the portable one; the module maps each copy to its code.
template <class Copy>
struct CopyRow {
  Copy copy;
  const char* name;
  const char* features;
  int64_t price;
};

// Whether the processor has the instruction sets of one copy of a table.
template <class Copy>
bool copy_available(std::span<const CopyRow<Copy>> table, Copy copy) {
  for (const CopyRow<Copy>& row : table) {
    if (row.copy == copy) return processor_has(row.features);
  }
  return false;
}

// The first copy of a table whose instruction sets the processor has.
template <class Copy>
const CopyRow<Copy>& fastest_available(std::span<const CopyRow<Copy>> table) {
  for (const CopyRow<Copy>& row : table) {
    if (processor_has(row.features)) return row;
  }
  return table.back();
}

}  // namespace freecells
