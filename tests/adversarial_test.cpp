// Hostile and extreme inputs against the optimised program, run as a user would run it but
// inside a 64 MB address space: a board whose storage grew with its area, a buffer that grew
// with a token or a run of whitespace, or a loop that never ends shows up here as a failed
// row (killed, timed out, or wrong output), not as a slow machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "tests/board_cases.hpp"
#include "tests/expected_run.hpp"
#include "tests/program_runner.hpp"

namespace freecells {
namespace {

using testing::ProgramRun;
using testing::run_program;

constexpr uint64_t kAddressSpace = 64ull << 20;

ProgramRun run_limited(const std::string& input) {
  return run_program(FREECELLS_RELEASE_BINARY, input,
                     {.address_space_bytes = kAddressSpace, .wall_seconds = 10});
}

std::string repeated(const std::string& unit, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + unit.size());
  while (text.size() < bytes) text += unit;
  return text;
}

constexpr std::size_t kTenMegabytes = 10u << 20;

// For the largest board, N = 2147483647 (odd) with N^2 cells: a piece in a corner marks its
// column, its row and both long diagonals (they cross in the centre), 4N - 5 cells, so the
// result is N^2 - 4N + 6. Pieces in two opposite corners mark the border and both diagonals,
// 6N - 9 cells: N^2 - 6N + 10.
TEST(Adversarial, HostileStreams) {
  const testing::ExpectedRun rows[] = {
      {"largest values everywhere", "2147483647 2147483647 1\n2147483647 2147483647\n0 0 0\n",
       "4611686005542486027\n", 0},
      {"most negative values everywhere",
       "-2147483648 -2147483648 -2147483648\n3 3 1\n-2147483648 -2147483648\n0 0 0\n",
       "4611686018427387905\n10\n", 0},
      {"extreme sides of opposite signs",
       "2147483647 -2147483648 1 1 1 -2147483648 2147483647 0 0 0 0", "1\n1\n", 0},
      {"opposite corners of the largest board",
       "2147483647 2147483647 2 1 1 2147483647 2147483647 0 0 0", "4611686001247518737\n", 0},
      {"the longest row and column",
       "2147483647 1 2 1 1 2147483647 1\n1 2147483647 2 1 2147483647 1 1\n0 0 0\n", "1\n1\n", 0},
      {"K of 2147483647 and no positions", "2147483647 2147483647 2147483647\n", "", 1,
       "freecells: stdin:2:1: case 1: expected x of position 1 of 2147483647, found end of "
       "input (no terminating 0 0 0) (byte 33)\n"},
      {"10 MB of digits", "3 3 0\n" + std::string(kTenMegabytes, '7') + " 0 0", "10\n", 1,
       "freecells: stdin:2:1: case 2: expected header W, found 77777777777777777777... "
       "(outside -2147483648..2147483647) (byte 6)\n"},
      {"10 MB of leading zeros", "3 3 0\n" + std::string(kTenMegabytes, '0') + "9 9 0 0 0 0",
       "10\n82\n", 0},
      {"out of range after 10 MB of leading zeros",
       "3 3 0\n\t-" + std::string(kTenMegabytes, '0') + "2147483649 0 0 0\n", "10\n", 1,
       "freecells: stdin:2:2: case 2: expected header W, found -0000000000000000000... "
       "(outside -2147483648..2147483647) (byte 7)\n"},
      {"10 MB of whitespace", "3 3 1" + repeated(" \t\r\n\v\f", kTenMegabytes) + "2 2 0 0 0", "1\n",
       0},
      {"NUL byte", std::string("3 3 0 \0", 7), "10\n", 1,
       "freecells: stdin:1:7: case 2: expected header W, found byte 0x00 (byte 6)\n"},
      {"invalid UTF-8", "3 3 0\n\xc3\x28 0 0\n", "10\n", 1,
       "freecells: stdin:2:1: case 2: expected header W, found byte 0xc3 (byte 6)\n"},
      {"byte-order mark",
       "\xef\xbb\xbf"
       "3 3 0\n0 0 0\n",
       "", 1, "freecells: stdin:1:1: case 1: expected header W, found byte 0xef (byte 0)\n"},
      {"CRLF and tabs", "3\t3 1\r\n2 2\r\n0 0 0\r\n", "1\n", 0},
      {"cut in the middle of a number", "3 3 0\n2147", "10\n", 1,
       "freecells: stdin:2:5: case 2: expected header H, found end of input (no terminating "
       "0 0 0) (byte 10)\n"},
      {"cut after a sign", "3 3 0\n-", "10\n", 1,
       "freecells: stdin:2:2: case 2: expected header W, found a sign without digits at the end "
       "of input (byte 7)\n"},
  };
  for (const testing::ExpectedRun& row : rows) {
    // The optimised build inside the limit, and the sanitized build (whose shadow memory
    // cannot run inside it) for overflow and out-of-bounds access on the same input.
    for (const ProgramRun& run :
         {run_limited(row.input), run_program(FREECELLS_BINARY, row.input, {.wall_seconds = 60})}) {
      testing::expect_run(run, row);
    }
  }
}

// Many cases that switch between the largest board, the largest square one with 32-bit cell
// numbers, and a one-column board: nothing may build up from case to case.
TEST(Adversarial, ManyCasesOnTheLargestBoards) {
  const std::string cases[][2] = {
      {"2147483647 2147483647 1 1 1\n", "4611686005542486027\n"},  // N^2 - 4N + 6
      {"46341 46341 1 46341 46341\n", "2147302923\n"},             // the same for 46341
      {"1 2147483647 1 1 7\n", "1\n"},
  };
  std::string input, out;
  for (int i = 0; i < 30000; ++i) {
    for (const auto& [text, line] : cases) {
      input += text;
      out += line;
    }
  }
  const ProgramRun run = run_limited(input + "0 0 0\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out == out) << "the output differs";
}

// Thousands of pieces on boards with a side of 2147483647, judged by the line reference:
// a board 1000 rows tall with pieces anywhere on its first 500 rows, and a board 300 wide
// whose pieces stand in 10 columns on one ray class of each step (x - y + 1 == 5 mod 301 and
// x + y - 1 == 17 mod 299), so that most of it stays free. (The largest square boards, which
// no reference can count, are the hand-derived rows of HostileStreams.)
TEST(Adversarial, ThousandsOfPiecesOnTheLongestSides) {
  std::mt19937 random(20261215);
  testing::BoardCase wide{2147483647, 1000, {}};
  std::uniform_int_distribution<int32_t> any_x(1, wide.width), first_rows(1, 500);
  for (int i = 0; i < 3000; ++i) wide.positions.emplace_back(any_x(random), first_rows(random));

  testing::BoardCase narrow{300, 2147483647, {}};
  constexpr int64_t kPeriod = 301 * 299;  // rows repeat their ray classes with this period
  for (int32_t x = 1; x <= 300; x += 30) {
    int64_t y0 = 1;
    while ((x - y0 + 1 + kPeriod) % 301 != 5 || (x + y0 - 1) % 299 != 17) ++y0;
    std::uniform_int_distribution<int64_t> lap(0, (narrow.height - y0) / kPeriod);
    for (int i = 0; i < 300; ++i) {
      narrow.positions.emplace_back(x, static_cast<int32_t>(y0 + lap(random) * kPeriod));
    }
  }
  for (const testing::BoardCase& c : {wide, narrow}) {
    const ProgramRun run = run_limited(c.as_input());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::to_string(testing::reference_result(c)) + "\n")
        << c.width << " x " << c.height;
  }
}

// 600,000 pieces on one row of a board 2147483647 wide: more than half a million columns and
// residues, so each set is a sorted array (hash tables stop at 2^20 slots), counted by the
// optimised program against the line reference.
TEST(Adversarial, SetsOfMoreThanHalfAMillionMembersCountLikeTheReference) {
  std::mt19937 random(600000);
  testing::BoardCase wide{2147483647, 2, {}};
  std::uniform_int_distribution<int32_t> any_x(1, wide.width);
  for (int i = 0; i < 600'000; ++i) wide.positions.emplace_back(any_x(random), 1);
  const ProgramRun run = run_limited(wide.as_input());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::to_string(testing::reference_result(wide)) + "\n");
}

// Ten million distinct pieces on the largest board outgrow the 64 MB: the program says so and
// keeps the case before it. The pieces stream through a pipe, so the input is never whole.
TEST(Adversarial, PiecesBeyondTheAddressSpaceRunOutOfMemoryCleanly) {
  constexpr uint32_t kPieces = 10'000'000, kChunk = 100'000;
  uint32_t sent = 0;
  const auto next_chunk = [&]() -> std::string {
    if (sent == 0) {
      ++sent;
      return "3 3 0\n2147483647 2147483647 10000000\n";
    }
    std::string chunk;
    for (uint32_t end = std::min(sent + kChunk, kPieces + 1); sent < end; ++sent) {
      // Odd multipliers permute the values mod 2^31: every column and row differ.
      chunk += std::to_string((sent * 2654435761u) % 2147483647u + 1) + ' ' +
               std::to_string((sent * 2246822519u) % 2147483647u + 1) + '\n';
    }
    return chunk;
  };
  const ProgramRun run = run_program(
      FREECELLS_RELEASE_BINARY, "",
      {.address_space_bytes = kAddressSpace, .wall_seconds = 20, .next_input_chunk = next_chunk});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "10\n");
  EXPECT_EQ(run.err.find("freecells: stdin:"), 0u) << run.err;
  EXPECT_NE(run.err.find(": case 2: out of memory\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

}  // namespace
}  // namespace freecells
