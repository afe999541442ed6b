// Fast membership tests on a MarkSet that stays fixed, for the sparse count's inner loops,
// which run up to K^2 times and mostly ask about values that are absent.
//
// A bitset answers directly. A hash set gets a filter in front: one bit per hash bucket,
// 32 to 64 buckets per member and at most 256 KiB, so it stays in cache; a clear bit is a
// certain "no" (for about 31 in 32 absent values), a set bit is checked in the set itself.
// (8 buckets per member measured 1.5x slower at K = 10^4, 64 no faster than 32.)
// Build O(|set| + filter size); contains O(1).
//
// Tested: through the sparse count in tests/board_shapes_test.cpp, whose sets of more than
// 2^16 values are hashed, and tests/board_test.cpp.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "board/sets/mark_set.hpp"

namespace freecells {

class Membership {
 public:
  void build(const MarkSet& set) {
    set_ = &set;
    dense_ = set.dense_words();
    if (dense_ != nullptr) return;
    const uint64_t buckets =
        std::clamp<uint64_t>(std::bit_ceil(uint64_t{set.size()} * 32), 4096, uint64_t{1} << 21);
    shift_ = 64 - std::countr_zero(buckets);
    filter_.assign(buckets / 64, 0);
    set.for_each([&](uint32_t v) {
      const uint64_t b = bucket(v);
      filter_[b >> 6] |= uint64_t{1} << (b & 63);
    });
  }

  bool contains(uint32_t v) const {
    if (dense_ != nullptr) return (dense_[v >> 6] >> (v & 63)) & 1;
    const uint64_t b = bucket(v);
    return ((filter_[b >> 6] >> (b & 63)) & 1) && set_->contains(v);
  }

 private:
  uint64_t bucket(uint32_t v) const { return (v * 0xD6E8FEB86659FD93ull) >> shift_; }

  const MarkSet* set_ = nullptr;
  const uint64_t* dense_ = nullptr;
  std::vector<uint64_t> filter_;
  int shift_ = 64;
};

}  // namespace freecells
