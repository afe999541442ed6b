// The merges alone: two ascending lists built from the fuzzer's bytes (gaps from 1 up, so
// that they share many values or few), each stored less an offset that wraps every value or
// none, and cut to a stretch of the stored array as the sparse count cuts its lists. Every
// copy the processor has must find what the one-value-a-step merge finds, with and without a
// keep test. The same lists, those of their values that may, give the lap pairs under 1 to 8
// laps' shifts, every copy against the pairs counted one by one.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "board/count/kernels/merges/lap_pairs.hpp"
#include "board/count/kernels/merges/sorted_merge.hpp"

namespace {

using freecells::SharedValues;
using freecells::ShiftedList;

struct Stored {
  std::vector<uint32_t> values;
  uint32_t offset = 0;
};

Stored list_from(FuzzedDataProvider& bytes) {
  Stored list;
  const std::size_t n = bytes.ConsumeIntegralInRange<std::size_t>(0, 2500);
  const uint8_t gap_limit = bytes.ConsumeIntegralInRange<uint8_t>(1, 255);
  uint64_t v = bytes.ConsumeIntegral<uint32_t>() % 4096;
  for (std::size_t i = 0; i < n && v <= UINT32_MAX; ++i) {
    list.values.push_back(static_cast<uint32_t>(v));
    v += 1 + bytes.ConsumeIntegralInRange<uint8_t>(0, gap_limit - 1);
  }
  // Both lists start within 4096 of 0, so they meet; a shared shift moves both anywhere.
  if (!list.values.empty()) {
    // The offset stays at or below the smallest value, or passes the largest (every value
    // wraps), as ShiftedList requires.
    if (bytes.ConsumeBool()) {
      list.offset = bytes.ConsumeIntegralInRange<uint32_t>(0, list.values.front());
    } else if (list.values.back() < UINT32_MAX) {
      list.offset = bytes.ConsumeIntegralInRange<uint32_t>(list.values.back() + 1, UINT32_MAX);
    }
  }
  return list;
}

const auto keep_multiples_of_three = [](uint32_t value) { return value % 3 == 0; };

// The lap pairs of the two lists' values (xs below 2^31, as below 2^31 + 14), every copy
// against the pairs counted one by one.
void check_lap_pairs(const ShiftedList& x_list, const ShiftedList& a_list, int laps) {
  std::vector<uint32_t> xs, as;
  for (std::size_t i = 0; i < x_list.size; ++i) {
    const uint32_t x = x_list.stored[i] + x_list.offset;
    if (x < 0x80000000u && (xs.empty() || x > xs.back())) xs.push_back(x);
  }
  for (std::size_t i = 0; i < a_list.size; ++i) {
    const uint32_t a = a_list.stored[i] + a_list.offset;
    if (a < 0x8000000Eu && (as.empty() || a > as.back())) as.push_back(a);
  }
  int64_t expected = 0;
  for (std::size_t i = 0, from = 0; i < xs.size(); ++i) {
    while (from < as.size() && as[from] < xs[i]) ++from;
    for (std::size_t j = from; j < as.size() && as[j] - xs[i] <= 2 * uint32_t(laps - 1); ++j) {
      expected += (as[j] - xs[i]) % 2 == 0;
    }
  }
  const std::size_t members = as.size();
  freecells::pad_lap_list(as);
  for (const auto& copy : freecells::lap_pairs::copies()) {
    if (!freecells::available(copy)) continue;
    const int64_t got =
        freecells::lap_pairs::count(copy, {xs.data(), xs.size(), 0}, {as.data(), members}, laps);
    if (got != expected) {
      std::fprintf(stderr, "%s lap pairs, %d laps: %lld; one by one %lld\n", copy.name, laps,
                   static_cast<long long>(got), static_cast<long long>(expected));
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider bytes(data, size);
  const uint32_t shift = bytes.ConsumeIntegral<uint32_t>();
  const int laps = bytes.ConsumeIntegralInRange<int>(1, freecells::kMostLapShifts);
  Stored a = list_from(bytes), b = list_from(bytes);
  std::vector<uint32_t> stored[2];
  ShiftedList lists[2];
  Stored* both[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    Stored& list = *both[i];
    // Values moved by the shared shift, kept ascending: drop those that would wrap past 2^32.
    std::vector<uint32_t> values;
    for (const uint32_t v : list.values) {
      if (uint64_t{v} + shift <= UINT32_MAX) values.push_back(v + shift);
    }
    if (!values.empty() && list.offset > values.front() && list.offset <= values.back()) {
      list.offset = values.front();
    }
    for (const uint32_t v : values) stored[i].push_back(v - list.offset);
    // The cut: a stretch [from, to) of the stored array.
    const std::size_t from = bytes.ConsumeIntegralInRange<std::size_t>(0, stored[i].size());
    const std::size_t to = bytes.ConsumeIntegralInRange<std::size_t>(from, stored[i].size());
    lists[i] = {stored[i].data() + from, to - from, list.offset};
  }
  check_lap_pairs(lists[0], lists[1], laps);
  const auto copies = freecells::sorted_merge::copies();
  const auto& portable = copies.back();  // every table ends with its portable copy
  const SharedValues expected =
      freecells::sorted_merge::count(portable, lists[0], lists[1], keep_multiples_of_three);
  // The one-value-a-step merge itself against the plain definition.
  int64_t shared = 0, kept = 0;
  for (std::size_t i = 0, j = 0; i < lists[0].size && j < lists[1].size;) {
    const uint32_t x = lists[0].stored[i] + lists[0].offset;
    const uint32_t y = lists[1].stored[j] + lists[1].offset;
    if (x == y) {
      ++shared;
      kept += keep_multiples_of_three(x);
    }
    i += x <= y;
    j += y <= x;
  }
  if (shared != expected.count || kept != expected.kept) {
    std::fprintf(stderr, "one value a step: %lld shared, %lld kept; by definition %lld, %lld\n",
                 static_cast<long long>(expected.count), static_cast<long long>(expected.kept),
                 static_cast<long long>(shared), static_cast<long long>(kept));
    std::abort();
  }
  for (const auto& copy : copies) {
    if (&copy == &portable || !freecells::available(copy)) continue;
    const SharedValues got =
        freecells::sorted_merge::count(copy, lists[0], lists[1], keep_multiples_of_three);
    const SharedValues counted = freecells::sorted_merge::count(copy, lists[0], lists[1]);
    if (got.count != expected.count || got.kept != expected.kept ||
        counted.count != expected.count) {
      std::fprintf(stderr, "%s: %lld shared, %lld kept; one value a step: %lld, %lld\n", copy.name,
                   static_cast<long long>(got.count), static_cast<long long>(got.kept),
                   static_cast<long long>(expected.count), static_cast<long long>(expected.kept));
      std::abort();
    }
  }
  return 0;
}
