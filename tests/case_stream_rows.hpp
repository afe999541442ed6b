// Case streams and what freecells must make of each: its lines, its exit status and its one
// error line. The records and the part program read streams the same way, and their tests
// take the same rows (records_test.cpp).
#pragma once

#include <vector>

#include "tests/expected_run.hpp"

namespace freecells::testing {

// Builds the table afresh on each call and returns it by value, so a test may keep or change its
// copy. The fields are filled by position: name, input, expected stdout, exit status, expected
// stderr. A row that stops after the status leaves the last one empty, and expect_run then
// requires that nothing was printed to stderr. Rows with status 1 still list the results of the
// cases completed before the error, so output already earned must not be lost when a later case is
// malformed.
inline std::vector<ExpectedRun> case_stream_rows() {
  return {
      {"terminator only", "0 0 0\n", "", 0},
      {"empty board", "3 3 0\n0 0 0\n", "10\n", 0},
      {"centre piece", "3 3 1\n2 2\n0 0 0\n", "1\n", 0},
      {"corner piece", "8 8 1\n1 1\n0 0 0\n", "37\n", 0},
      {"one line", "2 2 1 1 1 0 0 0", "1\n", 0},
      {"zero sides are cases", "0 4 0\n4 0 0\n0 0 0\n", "1\n1\n", 0},
      {"negative K", "3 3 -2\n0 0 0\n", "10\n", 0},
      {"independent cases", "8 8 1 1 1 3 3 0 0 0 0", "37\n10\n", 0},
      {"after the terminator", "0 0 0 5 5 1", "", 0},
      {"garbage after the terminator", "0 0 0 garbage", "", 0},
      {"off the board", "3 3 2\n0 2\n4 4\n0 0 0\n", "10\n", 0},
      {"W = 1", "1 5 1\n1 3\n0 0 0\n", "1\n", 0},
      {"past 32 bits", "46341 46341 0\n2147483647 2147483647 0\n0 0 0\n",
       "2147488282\n4611686014132420610\n", 0},
      {"both sides negative", "-3 -4 1 -1 -1 0 0 0", "13\n", 0},
      {"empty input", "", "", 1,
       "freecells: stdin:1:1: case 1: expected header W, found end of input (no terminating 0 0 "
       "0) (byte 0)\n"},
      {"no terminator", "3 3 0\n", "10\n", 1,
       "freecells: stdin:2:1: case 2: expected header W, found end of input (no terminating 0 0 "
       "0) (byte 6)\n"},
      {"cut in a case", "3 3 0\n3 3 2 1 1 2", "10\n", 1,
       "freecells: stdin:2:12: case 2: expected y of position 2 of 2, found end of input (no "
       "terminating 0 0 0) (byte 17)\n"},
      {"letter", "3 3 0\n4 4 1 x 1 0 0 0", "10\n", 1,
       "freecells: stdin:2:7: case 2: expected x of position 1 of 1, found 'x' (byte 12)\n"},
      {"lone sign", "3 3 -\n", "", 1,
       "freecells: stdin:1:6: case 1: expected header K, found a sign without digits, followed by "
       "a line feed (byte 5)\n"},
      {"decimal point", "3.0 3 0", "", 1,
       "freecells: stdin:1:2: case 1: expected header H, found '.' (byte 1)\n"},
      // ':' follows '9' and DEL follows '~': the edges of the digit and printable ranges.
      {"the byte after the digits", "3 3 0 : 0 0", "10\n", 1,
       "freecells: stdin:1:7: case 2: expected header W, found ':' (byte 6)\n"},
      {"the byte after the printable ones", "3 3 0 \x7f 0 0", "10\n", 1,
       "freecells: stdin:1:7: case 2: expected header W, found byte 0x7f (byte 6)\n"},
      {"the byte after the digits, after digits", "3 3 0 5:5 0", "10\n", 1,
       "freecells: stdin:1:8: case 2: expected header H, found ':' (byte 7)\n"},
      {"the first byte with two hex digits", "3 3 0 \x10 0", "10\n", 1,
       "freecells: stdin:1:7: case 2: expected header W, found byte 0x10 (byte 6)\n"},
      {"a sign before a space", "3 3 0 3 3 - 1", "10\n", 1,
       "freecells: stdin:1:12: case 2: expected header K, found a sign without digits, followed "
       "by a space (byte 11)\n"},
      {"too large", "3 3 0 2147483648 1 0", "10\n", 1,
       "freecells: stdin:1:7: case 2: expected header W, found 2147483648 (outside "
       "-2147483648..2147483647) (byte 6)\n"},
      {"tabs count as one column, a final line feed ends the line", "3 3 0\n\t\t5 5 1\n", "10\n", 1,
       "freecells: stdin:3:1: case 2: expected x of position 1 of 1, found end of input (no "
       "terminating 0 0 0) (byte 14)\n"},
      {"a sign before a tab", "3 3 0\n1 1\t+\t", "10\n", 1,
       "freecells: stdin:2:6: case 2: expected header K, found a sign without digits, followed by "
       "a tab (byte 11)\n"},
      {"the most negative number and one below it", "-2147483648 1 0 -2147483649 1 0", "1\n", 1,
       "freecells: stdin:1:17: case 2: expected header W, found -2147483649 (outside "
       "-2147483648..2147483647) (byte 16)\n"},
  };
}

}  // namespace freecells::testing
