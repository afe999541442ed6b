// The word loop of the bitset counts, portable and vector copies, against a bit-by-bit count
// over shifts 0, 3, ..., 63 against 0, 5, ..., 60 and lengths around the vector widths.
#include "board/count/kernels/sums/word_loops.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace freecells {
namespace {

int64_t bit_by_bit(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b, unsigned b_shift,
                   const std::vector<uint64_t>& c, unsigned c_shift, std::size_t n) {
  const auto bit = [](const std::vector<uint64_t>& x, std::size_t i) {
    return (x[i / 64] >> (i % 64)) & 1;
  };
  int64_t count = 0;
  for (std::size_t i = 0; i < 64 * n; ++i) {
    count += static_cast<int64_t>(bit(a, i) & bit(b, i + b_shift) & bit(c, i + c_shift));
  }
  return count;
}

void expect_every_copy_counts_like_bit_by_bit(bool dense) {
  std::mt19937_64 rng(12);
  std::vector<uint64_t> a(40), b(41), c(41);
  for (auto* v : {&a, &b, &c}) {
    for (auto& word : *v) word = dense ? rng() | rng() : rng() & rng();
  }
  for (const CopyRow<word_loops::Entry>& copy : word_loops::copies()) {
    if (!available(copy)) {
      std::printf("this processor lacks the %s word loop: skipped\n", copy.name);
      continue;
    }
    for (const std::size_t n : {0u, 1u, 7u, 8u, 9u, 16u, 31u, 40u}) {
      for (unsigned b_shift = 0; b_shift < 64; b_shift += 3) {
        for (unsigned c_shift = 0; c_shift < 64; c_shift += 5) {
          ASSERT_EQ(copy.entry(a.data(), b.data(), b_shift, c.data(), c_shift, n),
                    bit_by_bit(a, b, b_shift, c, c_shift, n))
              << copy.name << (dense ? " dense " : " ") << n << " " << b_shift << " " << c_shift;
        }
      }
    }
  }
}

// Words about a quarter full, and about three quarters (whose three-way ANDs hold nibbles of 3
// and 4 bits, which a table of nibbles must count too).
TEST(WordLoops, EveryCopyCountsLikeBitByBit) {
  for (const bool dense : {false, true}) {
    expect_every_copy_counts_like_bit_by_bit(dense);
  }
}

}  // namespace
}  // namespace freecells
