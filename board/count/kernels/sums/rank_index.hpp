// Ranks in a sorted list: how many of its values lie below a bound, by a search without
// branches on the data, or through an index built once for many searches of one list. The
// sums of ranks (rank_sums.hpp) start their passes here, and the column ways (ways/ranks.cpp)
// find their runs. Internal to board/count.
//
// Tested: tests/residue_counts_test.cpp (the index against the search on every bound of many
// lists); tests/rank_sums_test.cpp through the sums.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace freecells {

// #{v < bound} for a sorted list. O(log |sorted|).
int64_t count_below(std::span<const uint32_t> sorted, int64_t bound);

// count_below over one sorted list many times: a table of the rank of every 2^shift-th value,
// about one entry a member, so that a search reads one entry and then the few members between
// two (the whole list's search waits on about log2 |sorted| reads in turn, and the count
// through windows searches each of a column's runs four times). Build
// O(|sorted|); memory 4 bytes about a member; the list must outlive the index.
class RankIndex {
 public:
  void build(std::span<const uint32_t> sorted);

  std::span<const uint32_t> sorted() const { return sorted_; }

  int64_t count_below(int64_t bound) const {
    if (sorted_.empty() || bound <= int64_t{sorted_.front()}) return 0;
    if (bound > int64_t{sorted_.back()}) return static_cast<int64_t>(sorted_.size());
    // bound in (front, back], so its bucket and the next have entries.
    const auto bucket = static_cast<std::size_t>(bound >> shift_);
    const uint32_t start = starts_[bucket], end = starts_[bucket + 1];
    return start + in_bucket(start, end, static_cast<uint32_t>(bound));
  }

 private:
  static constexpr uint32_t kScanned = 4;  // members a bucket's search compares, no branch

  // #{members in [start, end) < key}.
  int64_t in_bucket(uint32_t start, uint32_t end, uint32_t key) const {
    if (end - start > kScanned) {
      return freecells::count_below(sorted_.subspan(start, end - start), key);
    }
    // Where the bucket holds fewer, a member read past it is at least the next bucket's start,
    // above the key, and a read past the list is clamped to the last member, at least the key:
    // neither counts.
    const uint32_t last = static_cast<uint32_t>(sorted_.size()) - 1;
    int64_t below = 0;
    for (uint32_t i = 0; i < kScanned; ++i) below += sorted_[std::min(start + i, last)] < key;
    return below;
  }

  std::span<const uint32_t> sorted_;
  std::vector<uint32_t> starts_;  // starts_[b] = #{members < b << shift_}
  int shift_ = 0;
};

}  // namespace freecells
