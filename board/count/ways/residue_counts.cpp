// The walks' keys and tables (residue_counts.hpp).
#include "board/count/ways/residue_counts.hpp"

#include <algorithm>

#include "board/sets/sort_values.hpp"

namespace freecells {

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
