// Bounded board cases built from the fuzzer's bytes, compared with the references under
// every counting plan that fits: small boards (sides from -3 to 64) against the cell-by-cell
// simulation, and narrow or wide boards with a side up to 2147483647 against the line
// reference, so that fuzzing reaches the closed forms on giant sides; and boards of any
// width at least as tall as wide, which no reference reaches, where every plan must agree
// with the product board. Up to 20 positions, some off the board, duplicates welcome.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

#include "tests/board_cases.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace freecells::testing;
  static const std::vector<NamedPlan> plans = every_plan();
  static PlanRunner runner;
  FuzzedDataProvider bytes(data, size);
  constexpr int32_t kMax = 2147483647;
  const int32_t short_side = bytes.ConsumeIntegralInRange<int32_t>(-3, 64);
  BoardCase c{short_side, bytes.ConsumeIntegralInRange<int32_t>(-3, 64), {}};
  switch (bytes.ConsumeIntegralInRange<int>(0, 3)) {
    case 1:  // narrow: any height
      c.height = bytes.ConsumeIntegralInRange<int32_t>(1, kMax);
      break;
    case 2:  // wide: any width
      c.width = bytes.ConsumeIntegralInRange<int32_t>(1, kMax);
      break;
    case 3:  // tall: any width, a height from the width up
      c.width = bytes.ConsumeIntegralInRange<int32_t>(3, kMax);
      c.height = bytes.ConsumeIntegralInRange<int32_t>(c.width, kMax);
      break;
    default:
      break;
  }
  const int k = bytes.ConsumeIntegralInRange<int>(0, 20);
  for (int j = 0; j < k && bytes.remaining_bytes() > 0; ++j) {
    // On a side of at most 64, also one past each edge.
    const auto coordinate = [&](int32_t side) {
      return side <= 64 ? bytes.ConsumeIntegralInRange<int32_t>(-1, side + 2)
                        : bytes.ConsumeIntegralInRange<int32_t>(1, side);
    };
    const int32_t x = coordinate(c.width);
    c.positions.emplace_back(x, coordinate(c.height));
  }
  const bool judged = reference_covers(c);
  const int64_t expected = judged ? reference_result(c) : *runner.result(c, plans[0]);
  for (const NamedPlan& plan : plans) {
    if (!affordable(plan, c)) continue;
    const std::optional<int64_t> got = runner.result(c, plan);
    if (got && *got != expected) {
      std::fprintf(stderr, "%s disagrees with %s on:\n%s", plan.name.c_str(),
                   judged ? "the rules" : plans[0].name.c_str(), c.as_input().c_str());
      std::abort();
    }
  }
  return 0;
}
