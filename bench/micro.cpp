// Micro-benchmarks: the integer reader's throughput, the row sweep's cost per 64 cells, and
// each copy of the sorted merges and of the sums of ranks per value.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/count/count.hpp"
#include "board/count/count_scratch.hpp"
#include "board/count/kernels/merges/lap_pairs.hpp"
#include "board/count/kernels/merges/sorted_merge.hpp"
#include "board/count/kernels/sums/rank_sums.hpp"
#include "board/set_board.hpp"
#include "driver/int_reader.hpp"

namespace freecells {
namespace {

// 16 MiB of positions as the generator writes them: "x y\n" with values up to `max`.
std::string numbers(int32_t max) {
  std::mt19937 rng(1);
  std::string text;
  while (text.size() < (16u << 20)) {
    text += std::to_string(std::uniform_int_distribution<int32_t>(1, max)(rng));
    text += text.size() % 2 ? ' ' : '\n';
  }
  return text;
}

void BM_IntReader(benchmark::State& state) {
  const std::string text = numbers(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    MemorySource source(text);
    IntReader reader(source);
    int32_t value = 0, sum = 0;
    while (reader.next(value) == ReadStatus::ok) sum += value & 1;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_IntReader)->Arg(8)->Arg(46340)->Arg(2147483647);

// A side x side board with `side / 8` pieces: most rows are free. items = 64-cell words.
void BM_RowSweep(benchmark::State& state) {
  const auto side = static_cast<int32_t>(state.range(0));
  std::mt19937 rng(2);
  SetBoard board;
  board.reset(side, side);
  for (int32_t j = 0; j < side / 8; ++j) {
    board.mark(std::uniform_int_distribution<int32_t>(1, side)(rng),
               std::uniform_int_distribution<int32_t>(1, side)(rng));
  }
  CountScratch scratch;
  for (auto _ : state) benchmark::DoNotOptimize(count_by_row_sweep(board.marks(), scratch));
  state.SetItemsProcessed(state.iterations() * int64_t{side} * side / 64);
  state.SetLabel("items = 64 cells");
}
BENCHMARK(BM_RowSweep)->Arg(1024)->Arg(8192)->Arg(46340);

// The row of a table of copies that a benchmark's first argument names; the copy's name is the
// benchmark's label.
template <class Entry>
const CopyRow<Entry>& copy_row(std::span<const CopyRow<Entry>> table, benchmark::State& state) {
  const CopyRow<Entry>& row = table[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(row.name);
  return row;
}

// 30,000 distinct random values below 2^31, ascending.
std::vector<uint32_t> random_list(std::mt19937& rng) {
  std::set<uint32_t> values;
  while (values.size() < 30000) values.insert(static_cast<uint32_t>(rng() >> 1));
  return {values.begin(), values.end()};
}

// Two lists of 30,000 random values below 2^31, as on the largest boards; items = values of
// both lists. Arg: the copy's row in its table, named in the label.
void BM_SortedMerge(benchmark::State& state) {
  const auto& copy = copy_row(sorted_merge::copies(), state);
  if (!available(copy)) return state.SkipWithError("not on this processor");
  std::mt19937 rng(3);
  const std::vector<uint32_t> a = random_list(rng), b = random_list(rng);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        sorted_merge::count(copy, {a.data(), a.size(), 0}, {b.data(), b.size(), 0}).count);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(a.size() + b.size()));
}
BENCHMARK(BM_SortedMerge)->DenseRange(0, static_cast<int>(sorted_merge::copies().size()) - 1);

// The merges of BM_SortedMerge that also ask keep about each value the lists share, as the
// sparse count's merges do where a line's pieces rule values out; items as there.
void BM_SortedMergeKeeping(benchmark::State& state) {
  const auto& copy = copy_row(sorted_merge::copies(), state);
  if (!available(copy)) return state.SkipWithError("not on this processor");
  std::mt19937 rng(3);
  const std::vector<uint32_t> a = random_list(rng), b = random_list(rng);
  const auto is_odd = [](uint32_t value) { return value % 2 == 1; };
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        sorted_merge::count(copy, {a.data(), a.size(), 0}, {b.data(), b.size(), 0}, is_odd).kept);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(a.size() + b.size()));
}
BENCHMARK(BM_SortedMergeKeeping)
    ->DenseRange(0, static_cast<int>(sorted_merge::copies().size()) - 1);

// The lap pairs of the columns by shifted laps on the lists of BM_SortedMerge, under the shifts
// of 2, 3 and 8 laps; items = both lists' values. Args: the copy's row, named in
// the label, and the laps.
void BM_LapPairs(benchmark::State& state) {
  const auto& copy = copy_row(lap_pairs::copies(), state);
  if (!available(copy)) return state.SkipWithError("not on this processor");
  std::mt19937 rng(3);
  const std::vector<uint32_t> xs = random_list(rng);
  std::vector<uint32_t> as = random_list(rng);
  const std::size_t members = as.size();
  pad_lap_list(as);
  const int laps = static_cast<int>(state.range(1));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        lap_pairs::count(copy, {xs.data(), xs.size(), 0}, {as.data(), members}, laps));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(xs.size() + members));
}
BENCHMARK(BM_LapPairs)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(lap_pairs::copies().size()) - 1,
                                               1),
                   {2, 3, 8}});

// The lists of the passes below: 30,000 distinct random members below 2^31 and
// `bound_count` distinct bounds over the same range, ascending, from a fixed seed.
struct RankLists {
  explicit RankLists(std::size_t bound_count) {
    std::mt19937 rng(4);
    const auto list = [&](std::size_t n) {
      std::set<uint32_t> values;
      while (values.size() < n) values.insert(static_cast<uint32_t>(rng() >> 1));
      return std::vector<uint32_t>(values.begin(), values.end());
    };
    members = list(30000);
    bounds = list(bound_count);
  }
  std::vector<uint32_t> members, bounds;
};

// The pass of the column count through ranks: 30,000 random members below 2^31 and N bounds
// spread over the same range, ascending; items = members and bounds. Args: the copy's row in
// its table, named in the label, and N.
void BM_SumOfRanks(benchmark::State& state) {
  const auto& copy = copy_row(rank_sums::copies(), state);
  if (!available(copy)) return state.SkipWithError("not on this processor");
  const RankLists lists(static_cast<std::size_t>(state.range(1)));
  const std::vector<uint32_t>&members = lists.members, &h = lists.bounds;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        rank_sums::sum(copy, members, h.data(), h.data() + h.size(), int64_t{1} << 31));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(members.size() + h.size()));
}
// Every copy of the table, with 30,000 and 3,000 bounds.
void rank_sum_args(benchmark::internal::Benchmark* b) {
  const auto last = static_cast<int>(rank_sums::copies().size()) - 1;
  b->ArgsProduct({benchmark::CreateDenseRange(0, last, 1), {30000, 3000}});
}
BENCHMARK(BM_SumOfRanks)->Apply(rank_sum_args);

// The pass of the column count through windows: the lists of BM_SumOfRanks, each bound's
// window 2^31 / 15000 wide (two members on average); items = members and bounds, each passed
// once where the two sums of ranks the pass replaces pass them twice. Args: the copy and N.
void BM_SumOfWindowCounts(benchmark::State& state) {
  const auto& copy = copy_row(rank_sums::copies(), state);
  if (!available(copy)) return state.SkipWithError("not on this processor");
  const RankLists lists(static_cast<std::size_t>(state.range(1)));
  const std::vector<uint32_t>&members = lists.members, &h = lists.bounds;
  const uint32_t width = (uint32_t{1} << 31) / 15000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rank_sums::window_sum(copy, members, h.data(), h.data() + h.size(),
                                                   int64_t{1} << 31, width));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(members.size() + h.size()));
}
BENCHMARK(BM_SumOfWindowCounts)->Apply(rank_sum_args);

// The pass where windows are narrow, as on boards much wider than K and far taller (10^7 x 10^9
// at K = 3*10^4): 30,000 random members below 10^7, 15,000 bounds below 5*10^6 and windows 100
// wide (a third of a member on average), so a block's 16 windows span a few thousand values,
// less than 2^15. Items as above. Args: the copy.
void BM_SumOfNarrowWindowCounts(benchmark::State& state) {
  const auto& copy = copy_row(rank_sums::copies(), state);
  if (!available(copy)) return state.SkipWithError("not on this processor");
  std::mt19937 rng(5);
  const auto list = [&](std::size_t n, uint32_t below) {
    std::set<uint32_t> values;
    while (values.size() < n) values.insert(static_cast<uint32_t>(rng() % below));
    return std::vector<uint32_t>(values.begin(), values.end());
  };
  const std::vector<uint32_t> members = list(30000, 10000000), h = list(15000, 5000000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        rank_sums::window_sum(copy, members, h.data(), h.data() + h.size(), 7500000, 100));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(members.size() + h.size()));
}
BENCHMARK(BM_SumOfNarrowWindowCounts)
    ->DenseRange(0, static_cast<int>(rank_sums::copies().size()) - 1, 1);

}  // namespace
}  // namespace freecells

BENCHMARK_MAIN();
