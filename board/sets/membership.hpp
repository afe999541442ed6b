// Fast membership tests on a MarkSet that stays fixed, for the sparse count's inner loops,
// which run up to K^2 times and mostly ask about values that are absent.
//
// A bitset answers directly. A hash set whose universe has at most 2^24 values (a 2 MB
// bitset, in cache far more often than a table) is copied into an exact bitset of its own,
// cleared member by member at the next build, so a build costs O(|set|), not O(universe).
// A larger hash set gets a filter in front: one bit per hash bucket, 32 to 64 buckets per
// member and at most 256 KiB, so it stays in cache; a clear bit is a certain "no" (for about
// 31 in 32 absent values), a set bit is checked in the set itself.
// Build O(|set| + filter size); contains O(1).
//
// Tested: through the sparse count in tests/board_shapes_test.cpp (sets of more than 2^16
// values, below and above 2^24) and tests/board_test.cpp.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "board/bits.hpp"
#include "board/sets/mark_set.hpp"

namespace freecells {

class Membership {
 public:
  void build(const MarkSet& set) {
    set_ = &set;
    dense_ = set.dense_words();
    if (dense_ != nullptr) return;
    if (set.universe() <= kExactLimit) return build_exact(set);
    const uint64_t buckets =
        std::clamp<uint64_t>(std::bit_ceil(uint64_t{set.size()} * 32), 4096, uint64_t{1} << 21);
    shift_ = 64 - std::countr_zero(buckets);
    filter_.assign(buckets / 64, 0);
    set.for_each([&](uint32_t v) {
      const uint64_t b = bucket(v);
      set_bit(filter_.data(), b);
    });
  }

  bool contains(uint32_t v) const {
    if (dense_ != nullptr) return test_bit(dense_, v);
    return test_bit(filter_.data(), bucket(v)) && set_->contains(v);
  }

 private:
  static constexpr uint32_t kExactLimit = 1u << 24;

  uint64_t bucket(uint32_t v) const { return (v * 0xD6E8FEB86659FD93ull) >> shift_; }

  void build_exact(const MarkSet& set) {
    for (const uint32_t word : written_) exact_[word] = 0;  // the previous build's members
    written_.clear();
    // Grown to the universe, not to kExactLimit at once: a new page costs a fault and a clear,
    // which a narrow board's count would pay for three 2 MB bitsets it never reads.
    const std::size_t words = (std::size_t{set.universe()} + 63) / 64;
    if (exact_.size() < words) exact_.resize(words);  // zero-filled
    set.for_each([&](uint32_t v) {
      set_bit(exact_.data(), v);
      written_.push_back(v >> 6);
    });
    dense_ = exact_.data();
  }

  const MarkSet* set_ = nullptr;
  const uint64_t* dense_ = nullptr;
  std::vector<uint64_t> filter_;
  int shift_ = 64;
  std::vector<uint64_t> exact_;    // for hash sets of up to kExactLimit values
  std::vector<uint32_t> written_;  // the words of exact_ that hold members
};

}  // namespace freecells
