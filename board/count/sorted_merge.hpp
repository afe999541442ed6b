// The values two ascending lists share, for the sparse count's merges (sparse.cpp). Where the
// processor has AVX-512 VP2INTERSECT, which compares 16 values with 16 in one instruction, a
// copy compiled for it is chosen at run time (about 0.15 ns a value against 2.2 ns for the
// portable merge on the 2-core EPYC machines); any other processor runs the portable merge.
// Both give the same result.
//
// Tested: tests/sorted_merge_test.cpp runs both copies (the vector one where the processor
// has it) against std::set_intersection; every board test runs the chosen one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace freecells {

// The number of values in both a[0..n) and b[0..m), each strictly ascending.
int64_t count_shared(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m);

// Writes the values in both, ascending, to out (room for min(n, m) values); returns how many.
std::size_t write_shared(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m,
                         uint32_t* out);

// Whether count_shared and write_shared run the vector copy on this processor.
bool vector_merges();

namespace sorted_merge {
int64_t portable_count(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m);
std::size_t portable_write(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m,
                           uint32_t* out);
// The same for AVX-512 VP2INTERSECT; call only where vector_merges().
int64_t vector_count(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m);
std::size_t vector_write(const uint32_t* a, std::size_t n, const uint32_t* b, std::size_t m,
                         uint32_t* out);
}  // namespace sorted_merge

}  // namespace freecells
