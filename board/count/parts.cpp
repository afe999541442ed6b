// count_part and its plan (parts.hpp).
#include "board/count/parts.hpp"

#include <algorithm>
#include <cassert>
#include <vector>

#include "board/count/cost/count_costs.hpp"
#include "board/count/count_scratch.hpp"

namespace freecells {

namespace {

// The I-th of N even cuts of n items: n * I / N, exact for any n < 2^32 and N < 2^63.
uint64_t cut(uint64_t n, int64_t part, int64_t parts) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(n) * static_cast<uint64_t>(part) /
                               static_cast<uint64_t>(parts));
}

// The values of a set from its I-th to its (I+1)-th cut of N, ascending, as a half-open range
// of values: [first member of the share, first member past it), or past every member.
void share_of(const MarkSet& lines, int64_t part, int64_t parts, uint64_t& from, uint64_t& to) {
  std::vector<uint32_t> scratch;
  const std::span<const uint32_t> sorted = lines.ascending(scratch);
  const uint64_t lo = cut(sorted.size(), part, parts), hi = cut(sorted.size(), part + 1, parts);
  const auto value_at = [&](uint64_t i) { return i < sorted.size() ? sorted[i] : UINT64_MAX; };
  from = value_at(lo);
  to = value_at(hi);
}

// FNV-1a, 64 bits.
class Fingerprint {
 public:
  void add(int64_t value) {
    for (int byte = 0; byte < 8; ++byte) {
      hash_ = (hash_ ^ ((static_cast<uint64_t>(value) >> (8 * byte)) & 0xff)) * 0x100000001b3;
    }
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325;
};

}  // namespace

uint64_t deal_fingerprint() {
  Fingerprint print;
  const Prices& prices = Prices::reference();
  for (const int64_t price : {prices.word, prices.merge_per_8, prices.rank_per_8,
                              prices.window_per_8, prices.lap_pairs_per_8, kWholeBelow}) {
    print.add(price);
  }
  // Boards of the shapes the plan tells apart: squares, tall and wide, sparse and dense. Every
  // constant and formula of the cost model that could move a plan moves some of these.
  constexpr int64_t kMax = 2147483647;
  const int64_t probes[][6] = {
      {kMax, kMax, 100000, 100000, 100000, 100000},
      {kMax, kMax, 10000, 10000, 10000, 10000},
      {1000000, 1000000, 3000, 3000, 3000, 3000},
      {100000, 10000000, 99000, 100000, 100000, 100000},
      {10000000, 100000, 100000, 95000, 100000, 100000},
      {5000, 5000, 4000, 4000, 9000, 9000},
      {1000000, 1000003, 10000, 10000, 10000, 10000},
      {100, kMax, 100, 30000, 101, 99},
  };
  for (const auto& probe : probes) {
    const BoardSizes sizes{probe[0], probe[1], probe[2], probe[3], probe[4], probe[5], prices};
    const CountCosts costs = estimate_costs(sizes);
    print.add(costs.row_sweep);
    print.add(costs.sparse_sets);
  }
  return print.value();
}

PartPlan plan_part(const Marks& marks, int64_t part, int64_t parts, int64_t whole_below) {
  assert(0 <= part && part < parts);
  PartPlan plan;
  if (settled_count(marks) >= 0) {
    plan.whole = true;
    return plan;
  }
  // Priced alike on every processor, so that every host deals the same shares.
  const CountCosts costs = estimate_costs(marks, Prices::reference());
  plan.sweep = costs.row_sweep <= costs.sparse_sets;
  plan.whole = std::min(costs.row_sweep, costs.sparse_sets) < whole_below || parts == 1;
  if (plan.whole) return plan;
  if (plan.sweep) {
    const auto rows = static_cast<uint64_t>(marks.height);
    plan.share.rows_from = cut(rows, part, parts);
    plan.share.rows_to = cut(rows, part + 1, parts);
    return plan;
  }
  share_of(marks.columns, part, parts, plan.share.columns_from, plan.share.columns_to);
  share_of(marks.rows, part, parts, plan.share.rows_from, plan.share.rows_to);
  plan.share.unmarked_cells = part == 0;
  return plan;
}

int64_t count_part(const Marks& marks, CountScratch& scratch, int64_t part, int64_t parts,
                   int64_t whole_below, const Prices& local) {
  const PartPlan plan = plan_part(marks, part, parts, whole_below);
  if (plan.whole) return part == 0 ? count_free(marks, scratch) : 0;
  if (plan.sweep) return count_by_row_sweep(marks, scratch, plan.share);
  // The locally cheapest ways: each counts a line as every other way does.
  return count_by_sparse_sets(marks, estimate_costs(marks, local).ways, scratch, plan.share);
}

}  // namespace freecells
