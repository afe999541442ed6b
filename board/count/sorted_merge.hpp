// The values two ascending lists share, for the sparse count's merges (sparse.cpp).
//
// Three copies give the same results and differ in speed; the fastest the processor has is
// chosen at run time. On the 2-core EPYC machines, merging two random lists of 30,000 values
// (freecells_micro, BM_SortedMerge):
// - pair_intersection (AVX-512 VP2INTERSECT, which compares 16 values with 16 in one
//   instruction): about 0.1 ns a value;
// - conflict_detection (AVX-512 CD, which finds the equal values among 16): 0.15-0.2 ns;
// - portable (one value a step, branch-free): 4-5 ns.
//
// Tested: tests/sorted_merge_test.cpp runs every copy the processor has against
// std::set_intersection; every board test runs the chosen one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace freecells {

// The number of values in both a[0..n) and b[0..m), each strictly ascending.
int64_t count_shared(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m);

// Writes the values in both, ascending, to out (room for min(n, m) values); returns how many.
std::size_t write_shared(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m,
                         uint32_t* out);

// The lists the merges take, made from ascending lists in 32-bit arithmetic (mod 2^32):
// out[i] = in[i] + offset, and out[i] = base - in[i], for i < n. Vector copies where the
// merges have one.
void add_to_each(const uint32_t* in, std::size_t n, uint32_t offset, uint32_t* out);
void subtract_each_from(uint32_t base, const uint32_t* in, std::size_t n, uint32_t* out);

namespace sorted_merge {

enum class Copy { portable, conflict_detection, pair_intersection };

bool available(Copy copy);
Copy fastest_available();

// count_shared and write_shared by one copy; call only where available(copy).
int64_t count(Copy copy, const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m);
std::size_t write(Copy copy, const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m,
                  uint32_t* out);

}  // namespace sorted_merge

}  // namespace freecells
