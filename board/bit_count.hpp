// Counting set bits on any x86-64 processor. Baseline x86-64 has no popcount instruction, and
// std::popcount there is a library call that looks up a table byte by byte; these are faster.
//
// Tested: tests/cpu_features_test.cpp against std::popcount (every copy of count_bits).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "board/cpu_features.hpp"

namespace freecells {

// The set bits of one word: the instruction where the build has it, else by halves,
// nibbles and bytes (a dozen operations, no call).
inline int popcount_word(uint64_t x) {
#if defined(__POPCNT__) || !defined(__x86_64__)
  return std::popcount(x);
#else
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
#endif
}

// The set bits of words[0..n), by the fastest copy the processor has.
int64_t count_bits(const uint64_t* words, std::size_t n);

namespace bit_count {
using Entry = int64_t (*)(const uint64_t* words, std::size_t n);
std::span<const CopyRow<Entry>> copies();  // fastest first
const CopyRow<Entry>& fastest();           // chosen once
}  // namespace bit_count

}  // namespace freecells
