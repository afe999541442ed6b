// The word loop of the row sweep and the marked lines: the number of cells free in three
// bitset windows at once. Where the processor has 512-bit vectors with a vector popcount
// (AVX-512 VPOPCNTDQ), a copy of the loop compiled for them is chosen at run time; else, where
// it has the popcount instruction, a copy compiled for that; any other processor runs the
// portable loop. All give the same count.
//
// Tested: tests/word_loops_test.cpp runs every copy (the vector ones where the processor has
// them) against a bit-by-bit count; every board test runs the chosen one.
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
// The same compiled for AVX-512 VPOPCNTDQ (FREECELLS_WORDS_AVX512); call only where
// vector_available().
int64_t vector(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
               unsigned c_shift, std::size_t n);
bool vector_available();
// The same compiled for the popcount instruction (FREECELLS_WORDS_POPCNT), for processors
// without AVX-512 that have it (x86-64-v2 and later); call only where popcnt_available().
int64_t with_popcnt(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
                    unsigned c_shift, std::size_t n);
bool popcnt_available();
}  // namespace word_loops

}  // namespace freecells
