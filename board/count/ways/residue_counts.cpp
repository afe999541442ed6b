// The walks' keys and tables (residue_counts.hpp).
#include "board/count/ways/residue_counts.hpp"

#include <algorithm>

#include "board/sets/sort_values.hpp"

namespace freecells {

// A binary search without branches on the data: each step keeps the lower or the upper half by
// an add, not a jump, so that no step waits on a mispredicted compare. (The column ways search
// a few times a run, at positions no predictor learns: std::lower_bound's jumps took 8% of
// a 3*10^6 x (2^31 - 1) count on an AMD EPYC.) The range [base, base + length] holds the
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

void StepTwoWalks::build(const MarkSet& set, int64_t modulus, int64_t walks, bool tables) {
  q_ = modulus;
  odd_ = modulus % 2 == 1;
  period_ = period_of(modulus);
  // Sized exactly first: growing by doubling would hold two copies at the end (a million
  // pieces' keys are 4 MB).
  std::size_t in_orbit[2] = {0, 0};
  set.for_each([&](uint32_t s) { ++in_orbit[orbit(s)]; });
  for (int o = 0; o < 2; ++o) {
    keys_[o].clear();
    keys_[o].reserve(in_orbit[o]);
  }
  set.for_each([&](uint32_t s) { keys_[orbit(s)].push_back(static_cast<uint32_t>(key(s))); });
  for (auto& keys : keys_) sort_values(keys.data(), keys.data() + keys.size());
  tabled_ =
      tables && tabled_for(q_, static_cast<int64_t>(keys_[0].size() + keys_[1].size()), walks);
  if (!tabled_) return;
  key_of_.resize(static_cast<std::size_t>(q_));
  for (int64_t v = 0; v < q_; ++v)
    key_of_[static_cast<std::size_t>(v)] = static_cast<uint32_t>(key(v));
  for (int o = 0; o < 2; ++o) {
    std::vector<uint32_t>& below = below_[o];
    below.assign(static_cast<std::size_t>(period_) + 1, 0);
    for (const uint32_t k : keys_[o]) ++below[k + 1];
    for (std::size_t k = 1; k < below.size(); ++k) below[k] += below[k - 1];
  }
}

}  // namespace freecells
