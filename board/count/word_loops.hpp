// The word loop of the row sweep and the marked lines: the number of cells free in three
// bitset windows at once. Where the processor has 512-bit vectors with a vector popcount
// (AVX-512 VPOPCNTDQ), a copy of the loop compiled for them is chosen at run time; any other
// processor runs the portable loop. Both give the same count.
//
// Tested: tests/word_loops_test.cpp runs both loops (the vector one where the processor has
// it) against a bit-by-bit count; every board test runs the chosen one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace freecells {

// The sum over i < n of popcount(a[i] & window(b, b_shift)[i] & window(c, c_shift)[i]), where
// window(x, s)[i] = (x[i] >> s) | (x[i + 1] << (64 - s)), for shifts below 64: the bits of x
// from bit s on. Reads a[0..n) and b[0..n], c[0..n].
int64_t count_common(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
                     unsigned c_shift, std::size_t n);

namespace word_loops {
int64_t portable(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
                 unsigned c_shift, std::size_t n);
// The same compiled for AVX-512 VPOPCNTDQ; call only where vector_available().
int64_t vector(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
               unsigned c_shift, std::size_t n);
bool vector_available();
}  // namespace word_loops

}  // namespace freecells
