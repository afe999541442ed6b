// Choosing among a loop's copies: what the processor has, and the table shape every module
// with copies uses. Each copy's instruction-set list is both the target it is compiled for
// (gnu::target(LIST)) and what the processor must have for it to be chosen
// (processor_has(LIST)), so the two cannot drift apart: a copy compiled for an instruction set
// the processor lacks is never run. A copy this build leaves out is skipped as if the processor
// lacked it, by its name (-DFREECELLS_LEAVE_OUT) or by its list (-DFREECELLS_AVX2_ONLY=ON: every
// copy that names an AVX-512 set): each module runs the first row that is available(), and a
// tool's preferred copy too only where it is. The tables themselves are listed once, in
// board/copy_tables.hpp.
//
// Tested: tests/cpu_features_test.cpp (every list names only sets processor_has knows, a list
// with an unknown name is refused, a left-out copy is never chosen, preferred or not, and the
// AVX2-only kind leaves out exactly the copies naming an AVX-512 set); .ci/run runs the
// program on emulated processors without AVX-512 (qemu -cpu Haswell, where the copies chosen
// must be the AVX2-only kind's: tests/emulated_cpus.sh), without AVX (-cpu Nehalem) and
// without popcnt (-cpu qemu64).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The one guard of every vector copy and every vector row of a table: GCC's and Clang's
// gnu::target and the x86-64 intrinsics. Elsewhere the tables hold their portable rows alone.
#if defined(__x86_64__) && defined(__GNUC__)
#define FREECELLS_VECTOR_COPIES 1
#else
#define FREECELLS_VECTOR_COPIES 0
#endif

namespace freecells {

// Whether the processor (and the operating system, for the vector registers) supports every
// instruction set in the comma-separated list (true for an empty one); false for a name it
// does not know.
bool processor_has(std::string_view features);

// Whether processor_has knows the instruction set `name` (on x86-64).
bool processor_feature_known(std::string_view name);

// One copy of a loop, a row of its module's table of copies: the copy's entry point (a
// function pointer, or a struct of them where the module has more than one loop), its name
// (unique among every table's: "merge-avx2", "words-portable"), the instruction sets it is compiled
// for ("" for the portable copy) and its price in the cost model's units
// (count/cost/cost_units.hpp). A table lists its copies fastest first and ends with the portable
// one.
template <class Entry>
struct CopyRow {
  Entry entry;
  const char* name;
  const char* features;
  int64_t price;
};

// Whether f(name) holds for some name of a comma-separated list.
template <class F>
bool any_listed(std::string_view list, F&& f) {
  for (;;) {
    const std::size_t comma = list.find(',');
    if (f(list.substr(0, comma))) return true;
    if (comma == std::string_view::npos) return false;
    list.remove_prefix(comma + 1);
  }
}

// Whether `name` is in the comma-separated list `names` (of copies left out, or preferred).
bool named_in(std::string_view name, std::string_view names);

// What a build keeps from being chosen though the processor has it, so that the programs can
// be timed as another processor kind runs them: copies by name, and instruction sets the build
// acts as if the processor lacked, so that every copy naming one is left out.
struct LeftOut {
  std::string_view copies;  // copy names, comma-separated ("" leaves none out)
  std::string_view sets;    // instruction sets, comma-separated; "name*" is every set from name
};

// The sets an AVX2-only processor lacks: every AVX-512 one, so that a new AVX-512 copy is left
// out of the AVX2-only kind by its own list.
inline constexpr std::string_view kAvx2OnlyLacks = "avx512*";

// What this build leaves out: -DFREECELLS_LEAVE_OUT's names, and kAvx2OnlyLacks where built
// with -DFREECELLS_AVX2_ONLY=ON. The program never reads the environment for it.
LeftOut left_out_of_this_build();

// Whether `left_out` leaves out the copy `name` compiled for `features` (a portable copy, with
// no sets, only by its name).
bool leaves_out(const LeftOut& left_out, std::string_view name, std::string_view features);

// Whether the processor has the instruction sets of a copy, and the build keeps it.
template <class Entry>
bool available(const CopyRow<Entry>& row, const LeftOut& left_out = left_out_of_this_build()) {
  return processor_has(row.features) && !leaves_out(left_out, row.name, row.features);
}

// The copies a tool asks for by name, comma-separated (the bench tools' --copy), so that any
// copy the processor has can be timed without a rebuild. Set before the first count: each
// module chooses its copy once, on first use.
void prefer_copies(std::string_view names);
std::string_view preferred_copies();

// The copy a module runs: the first available row of its table named in `preferred`, or else
// the first available row (a copy left out is never run, though a tool prefers it).
template <class Entry>
const CopyRow<Entry>& fastest_available(std::span<const CopyRow<Entry>> table,
                                        std::string_view preferred = preferred_copies(),
                                        const LeftOut& left_out = left_out_of_this_build()) {
  for (const CopyRow<Entry>& row : table) {
    if (named_in(row.name, preferred) && available(row, left_out)) return row;
  }
  for (const CopyRow<Entry>& row : table) {
    if (available(row, left_out)) return row;
  }
  return table.back();
}

}  // namespace freecells
