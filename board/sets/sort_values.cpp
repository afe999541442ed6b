#include "board/sets/sort_values.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <utility>

namespace freecells {

namespace {

// Below this many values std::sort wins: the radix passes each read the whole range twice and
// clear 2048 counters.
constexpr std::size_t kRadixFrom = 2048;
constexpr int kDigitBits = 11;
constexpr uint32_t kDigits = uint32_t{1} << kDigitBits;

}  // namespace

void sort_values(uint32_t* first, uint32_t* last) {
  const auto n = static_cast<std::size_t>(last - first);
  if (n < kRadixFrom) return std::sort(first, last);
  const std::unique_ptr<uint32_t[]> buffer(new uint32_t[n]);  // not cleared: every slot is written
  uint32_t* from = first;
  uint32_t* to = buffer.get();
  // Digits 0-10, 11-21 and 22-31; each pass is stable, so the order of the lower digits holds.
  for (int shift = 0; shift < 32; shift += kDigitBits) {
    std::array<std::size_t, kDigits> next{};
    for (std::size_t i = 0; i < n; ++i) ++next[(from[i] >> shift) & (kDigits - 1)];
    if (next[(from[0] >> shift) & (kDigits - 1)] == n) continue;  // one digit: in order already
    std::size_t start = 0;
    for (std::size_t& count : next) start += std::exchange(count, start);
    for (std::size_t i = 0; i < n; ++i) to[next[(from[i] >> shift) & (kDigits - 1)]++] = from[i];
    std::swap(from, to);
  }
  if (from != first) std::copy(from, from + n, first);
}

}  // namespace freecells
