// Counting members of a residue set along windows and along walks of step 2, the building
// blocks of the sparse count (count_sparse.cpp). Internal to board/.
#pragma once

#include <cstdint>
#include <vector>

#include "board/mark_set.hpp"
#include "board/membership.hpp"

namespace freecells {

// #{v in sorted : v in start, start + 1, ..., start + length - 1 taken mod period},
// for 0 <= start < period and 0 <= length <= period. O(log |sorted|).
int64_t count_in_cyclic_window(const std::vector<uint32_t>& sorted, int64_t period, int64_t start,
                               int64_t length);

// The members of a residue set S mod q met along the walk s0, s0 + 2, s0 + 4, ... (mod q).
//
// Steps of 2 visit one orbit of P = q / gcd(2, q) residues: all of them when q is odd, those
// of s0's parity when q is even. key() numbers each orbit in visiting order,
//   q odd:  key(s) = s * (q + 1) / 2 mod q   ((q + 1) / 2 is the inverse of 2 mod q),
//   q even: key(s) = floor(s / 2),
// so that s0 + 2j == s (mod q) exactly when s lies in s0's orbit and key(s) == key(s0) + j
// (mod P). A walk of length L thus meets floor(L / P) times the orbit's members, plus those
// in a cyclic window of L mod P keys. Build O(|S| log |S|); count O(log |S|), O(1) for L <= 1.
class StepTwoWalks {
 public:
  void build(const MarkSet& set, int64_t modulus);

  // #{j in [0, length) : (s0 + 2j) mod q in S}, for 0 <= s0 < q and length >= 0.
  int64_t count(int64_t s0, int64_t length) const {
    if (length <= 1) return length == 1 && contains(s0) ? 1 : 0;
    return count_long(s0, length);
  }

  // Whether s (0 <= s < q) is in S.
  bool contains(int64_t s) const { return members_.contains(static_cast<uint32_t>(s)); }

 private:
  int64_t key(int64_t s) const { return odd_ ? s * ((q_ + 1) / 2) % q_ : s / 2; }
  int64_t count_long(int64_t s0, int64_t length) const;
  int orbit(int64_t s) const { return odd_ ? 0 : static_cast<int>(s & 1); }

  Membership members_;
  int64_t q_ = 1;
  int64_t period_ = 1;
  bool odd_ = true;
  std::vector<uint32_t> keys_[2];  // sorted keys of each orbit's members
};

}  // namespace freecells
