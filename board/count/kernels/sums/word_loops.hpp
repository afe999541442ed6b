// The word loop of the row sweep and the bitset windows: the number of cells free in three
// bitset windows at once.
//
// Copies, fastest first (the table in word_loops.cpp): one for 512-bit vectors with a vector
// popcount (AVX-512 VPOPCNTDQ), one for AVX2 (bits counted by nibbles, vpshufb), one for the
// popcount instruction, and the portable loop. The fastest the processor has is chosen at run
// time; all give the same count.
//
// Tested: tests/word_loops_test.cpp runs every copy the processor has against a bit-by-bit
// count; every board test runs the chosen one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "board/cpu_features.hpp"

namespace freecells {

// The sum over i < n of popcount(a[i] & window(b, b_shift)[i] & window(c, c_shift)[i]), where
// window(x, s)[i] = (x[i] >> s) | (x[i + 1] << (64 - s)), for shifts below 64: the bits of x
// from bit s on. Reads a[0..n) and b[0..n], c[0..n]. By the fastest copy.
int64_t count_common(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
                     unsigned c_shift, std::size_t n);

namespace word_loops {

using Entry = int64_t (*)(const uint64_t* a, const uint64_t* b, unsigned b_shift, const uint64_t* c,
                          unsigned c_shift, std::size_t n);
std::span<const CopyRow<Entry>> copies();  // fastest first
const CopyRow<Entry>& fastest();           // chosen once

}  // namespace word_loops

}  // namespace freecells
