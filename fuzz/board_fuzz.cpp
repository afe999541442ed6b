// Bounded board cases built from the fuzzer's bytes (W and H from -3 to 64, up to 20
// positions, some off the board, duplicates welcome), compared with the reference
// simulation under every counting method and way.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

#include "tests/board_cases.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace freecells::testing;
  static const std::vector<NamedPlan> plans = every_plan();
  static freecells::Board board;
  FuzzedDataProvider bytes(data, size);
  BoardCase c{bytes.ConsumeIntegralInRange<int32_t>(-3, 64),
              bytes.ConsumeIntegralInRange<int32_t>(-3, 64),
              {}};
  const int k = bytes.ConsumeIntegralInRange<int>(0, 20);
  for (int j = 0; j < k && bytes.remaining_bytes() > 0; ++j) {
    c.positions.emplace_back(bytes.ConsumeIntegralInRange<int32_t>(-1, c.width + 2),
                             bytes.ConsumeIntegralInRange<int32_t>(-1, c.height + 2));
  }
  const int64_t expected = reference_result(c);
  for (const NamedPlan& plan : plans) {
    if (board_result(board, c, plan.plan) != expected) {
      std::fprintf(stderr, "%s disagrees with the rules on:\n%s", plan.name.c_str(),
                   c.as_input().c_str());
      std::abort();
    }
  }
  return 0;
}
