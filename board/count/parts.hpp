// One case's count in parts: part I of N (0 <= I < N) is a signed 64-bit value, and the N
// values add up exactly to the board's free cells. A part counts only its share of the work,
// so that N hosts can each count one part of a case too large for one process.
//
// Which share a part counts depends only on the case and N, never on the processor: the plan
// prices the methods at the reference prices (Prices::reference()), not at this processor's,
// so parts counted on hosts with different vector copies still add up. Each part then counts
// its share by the ways this processor finds cheapest, as every way counts a line alike.
// - A case that needs no method (settled_count), or whose whole count is estimated under
//   kWholeBelow, goes whole to part 0; the other parts are 0.
// - Where the row sweep is planned, part I takes the rows H*I/N + 1 .. H*(I+1)/N.
// - Where the sparse count is planned, part I takes |C|*I/N .. |C|*(I+1)/N - 1 of the marked
//   columns in ascending order, and likewise of the marked rows, each kind dealt alone, so that
//   every part has the same mix of lines whatever a column costs against a row; part 0 also
//   takes |U|. Every part repeats the set-up (reading the case, building the sets, the walks,
//   a way's tables), which the shares leave even.
//
// Tested: tests/parts_test.cpp (parts of every shape of the shape table and of small boards
// add up to the count, for many N, with the copies' prices forced apart); .ci/run runs the
// documented command lines.
#pragma once

#include <cstdint>

#include "board/count/cost/cost_units.hpp"
#include "board/count/count.hpp"

namespace freecells {

// A case whose whole count is estimated below this (some milliseconds: bench/calibrate gives
// the time a unit) is not worth the parts' repeated set-up.
constexpr int64_t kWholeBelow = 30'000'000;

// The share of part `part` of `parts`, 0 <= part < parts: the case goes whole to part 0, or
// the part counts rows of the row sweep, or lines of the sparse count.
struct PartPlan {
  bool whole = false;
  bool sweep = false;
  LineShare share;
};
// The plan at the reference prices; `whole_below` is kWholeBelow but in tests, which split
// small cases too.
PartPlan plan_part(const Marks& marks, int64_t part, int64_t parts,
                   int64_t whole_below = kWholeBelow);

// What the deal above rests on, as one number: the reference prices, the whole-case line, and
// the cost model's estimates on a few fixed boards. Parts dealt by builds whose fingerprints
// differ need not add up; equal fingerprints deal alike.
uint64_t deal_fingerprint();

// Part `part` of `parts` of the free cells of a marked board (one that settled_count may
// settle or not), counted by the ways that `local` prices cheapest: this processor's, or in
// tests another's.
int64_t count_part(const Marks& marks, CountScratch& scratch, int64_t part, int64_t parts,
                   int64_t whole_below = kWholeBelow,
                   const Prices& local = Prices::of_this_processor());

}  // namespace freecells
