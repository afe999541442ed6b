// Counting the members of a residue set along cyclic ranges and along walks of step 2, the
// building blocks of the sparse count (sparse_count.hpp) and its walks. Internal to
// board/count.
//
// Tested: tests/residue_counts_test.cpp against direct counts over every modulus 2..12; the
// sparse count through tests/board_shapes_test.cpp.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

#include "board/count/kernels/sums/rank_index.hpp"
#include "board/sets/mark_set.hpp"

namespace freecells {

// #{members in start, start + 1, ..., start + length - 1 taken mod period}, for
// 0 <= start < period and length >= 0, given below(b) = #{members < b} for 0 <= b <= period:
// each full period meets all `members` once, then what is left is a cyclic window of
// length mod period, made of one or (when it wraps) two ranges.
template <class Below>
int64_t count_along(Below below, int64_t members, int64_t period, int64_t start, int64_t length) {
  assert(0 <= start && start < period && length >= 0);
  const int64_t end = start + length % period;
  const int64_t in_window =
      end <= period ? below(end) - below(start) : members - below(start) + below(end - period);
  return members * (length / period) + in_window;
}

// count_along over the members of a sorted list. O(log |sorted|).
inline int64_t count_along(std::span<const uint32_t> sorted, int64_t period, int64_t start,
                           int64_t length) {
  return count_along([&](int64_t b) { return count_below(sorted, b); },
                     static_cast<int64_t>(sorted.size()), period, start, length);
}

// The members of a residue set S mod q met along the walk s0, s0 + 2, s0 + 4, ... (mod q).
//
// Steps of 2 visit one orbit of P = q / gcd(2, q) residues: all of them when q is odd, those
// of s0's parity when q is even. key() numbers each orbit in visiting order,
//   q odd:  key(s) = s * (q + 1) / 2 mod q   ((q + 1) / 2 is the inverse of 2 mod q),
//   q even: key(s) = floor(s / 2),
// so that s0 + 2j == s (mod q) exactly when s lies in s0's orbit and key(s) == key(s0) + j
// (mod P). A walk of length L thus meets the members whose keys lie along key(s0), ...,
// key(s0) + L - 1 mod P. Build O(|S| log |S|); count O(log |S|). For membership of single
// residues, see sets/membership.hpp.
//
// Where the period is small (at most kTableLimit) and not much larger than the set, the
// walks keep tables instead: each residue's key, and for each orbit how many member keys lie
// below each key, so that a count is two or three table reads. This is what makes narrow,
// very tall boards fast: there a marked column meets every r in D in a walk of about H / W
// steps. Build O(P + |S| log |S|) then; count O(1).
class StepTwoWalks {
 public:
  // `walks`: how many walks the count may make (see tabled_for); `tables` false keeps the
  // binary searches even where tables would pay (for tests).
  void build(const MarkSet& set, int64_t modulus, int64_t walks, bool tables = true);

  // #{j in [0, length) : (s0 + 2j) mod q in S}, for 0 <= s0 < q and length >= 0.
  int64_t count(int64_t s0, int64_t length) const {
    assert(0 <= s0 && s0 < q_ && length >= 0);
    if (!tabled_) return count_along(keys_[orbit(s0)], period_, key(s0), length);
    const std::vector<uint32_t>& below = below_[orbit(s0)];
    return count_along([&](int64_t b) { return int64_t{below[static_cast<std::size_t>(b)]}; },
                       below[static_cast<std::size_t>(period_)], period_,
                       key_of_[static_cast<std::size_t>(s0)], length);
  }

  // The walks' keys: P, whether q is odd, and each orbit's member keys, ascending (orbit 0
  // only where q is odd).
  int64_t period() const { return period_; }
  bool odd() const { return odd_; }
  std::span<const uint32_t> keys(int orbit) const { return keys_[orbit]; }

  static constexpr int64_t kTableLimit = int64_t{1} << 18;

  // Whether walks mod `modulus` over a set of `members` members count by tables, when the
  // count expects to make up to `walks` walks: a small period, and not much larger than the
  // set or the walks (a case with one piece on a wide board builds none), so that building the
  // tables, an entry at a time, costs no more than the walks they serve, each two binary
  // searches without them.
  static bool tabled_for(int64_t modulus, int64_t members, int64_t walks) {
    const int64_t period = period_of(modulus);
    return period <= kTableLimit && period <= 64 * (members + 1) + 16 * walks;
  }

  // P for walks mod `modulus` (>= 1): the modulus where it is odd, half of it where even.
  static int64_t period_of(int64_t modulus) { return modulus % 2 == 1 ? modulus : modulus / 2; }

 private:
  int64_t key(int64_t s) const { return odd_ ? s * ((q_ + 1) / 2) % q_ : s / 2; }
  int orbit(int64_t s) const { return odd_ ? 0 : static_cast<int>(s & 1); }

  int64_t q_ = 1;
  int64_t period_ = 1;
  bool odd_ = true;
  std::vector<uint32_t> keys_[2];  // sorted keys of each orbit's members
  bool tabled_ = false;
  std::vector<uint32_t> key_of_;    // key(s) for s in [0, q), when tabled_
  std::vector<uint32_t> below_[2];  // #{member keys of the orbit < k} for k in [0, P]
};

}  // namespace freecells
