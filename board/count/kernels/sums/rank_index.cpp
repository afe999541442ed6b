// The search and the index (rank_index.hpp).
#include "board/count/kernels/sums/rank_index.hpp"

namespace freecells {

// A binary search without branches on the data: each step keeps the lower or the upper half by
// an add, not a jump, so that no step waits on a mispredicted compare. (The column ways search
// a few times a run, at positions no predictor learns, where std::lower_bound's jumps are
// mispredicted about every other step.) The range [base, base + length] holds the
// answer throughout; the first and last bounds are settled before the loop.
int64_t count_below(std::span<const uint32_t> sorted, int64_t bound) {
  if (sorted.empty() || bound <= int64_t{sorted.front()}) return 0;
  if (bound > int64_t{sorted.back()}) return static_cast<int64_t>(sorted.size());
  const auto key = static_cast<uint32_t>(bound);  // in (front, back]: exact in 32 bits
  const uint32_t* base = sorted.data();
  std::size_t length = sorted.size();
  while (length > 1) {
    const std::size_t half = length / 2;
    base += static_cast<std::size_t>(base[half - 1] < key) * half;
    length -= half;
  }
  return base - sorted.data() + (*base < key);
}

void RankIndex::build(std::span<const uint32_t> sorted) {
  sorted_ = sorted;
  starts_.clear();
  if (sorted.empty()) return;
  // About one member a bucket: the smallest shift that leaves at most |sorted| buckets below
  // the largest member.
  shift_ = 0;
  while ((uint64_t{sorted.back()} >> shift_) + 1 > sorted.size()) ++shift_;
  const std::size_t buckets = (std::size_t{sorted.back()} >> shift_) + 2;
  starts_.resize(buckets);
  std::size_t rank = 0;
  for (std::size_t b = 0; b < buckets; ++b) {
    const uint64_t start = uint64_t{b} << shift_;
    while (rank < sorted.size() && sorted[rank] < start) ++rank;
    starts_[b] = static_cast<uint32_t>(rank);
  }
}

}  // namespace freecells
