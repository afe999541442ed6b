// The integer reader on values, signs, whitespace and every kind of error, with the input
// handed over whole and in reads of one and three bytes (so numbers are split across reads).
#include "driver/int_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace freecells {
namespace {

struct ReaderCase {
  std::string input;
  std::vector<int32_t> values;  // read before the final status
  ReadStatus final_status;
  uint64_t error_offset;
  int error_byte = -1;
};

// What a reader makes of `input` handed over in reads of `chunk` bytes: the numbers it reads,
// its final status, and where it stopped (the byte that is not a number, -1 for any other
// status). In pairs: runs of pairs wherever they can be read, single numbers wherever a run
// stops, as the case loop reads positions.
struct ReadAll {
  std::vector<int32_t> values;
  ReadStatus status;
  uint64_t error_offset;
  int error_byte;
  bool operator==(const ReadAll&) const = default;
};

ReadAll read_all(const std::string& input, std::size_t chunk, bool in_pairs) {
  MemorySource source(input, chunk);
  IntReader reader(source);
  std::vector<int32_t> values;
  const auto keep_pair = [&](int32_t a, int32_t b) { values.insert(values.end(), {a, b}); };
  int32_t value = 0;
  ReadStatus status;
  do {
    if (in_pairs) reader.next_pairs(1 << 20, keep_pair);
    status = reader.next(value);
    if (status == ReadStatus::ok) values.push_back(value);
  } while (status == ReadStatus::ok);
  return {values, status, reader.error_offset(),
          status == ReadStatus::not_a_number ? reader.error_byte() : -1};
}

TEST(IntReader, ReadsLikeScanfPercentD) {
  using enum ReadStatus;
  const ReaderCase rows[] = {
      {"", {}, end_of_input, 0},
      {"0", {0}, end_of_input, 1},
      {"  12\t-7\n+5\r\n\v\f9 ", {12, -7, 5, 9}, end_of_input, 16},
      {"3-3+3", {3, -3, 3}, end_of_input, 5},
      {"007 -0 +0", {7, 0, 0}, end_of_input, 9},
      {"2147483647 -2147483648", {2147483647, -2147483647 - 1}, end_of_input, 22},
      {"2147483648", {}, out_of_range, 0},
      {"1 -2147483649", {1}, out_of_range, 2},
      {"1 99999999999999999999999", {1}, out_of_range, 2},
      {"1 a", {1}, not_a_number, 2, 'a'},
      {"1 2x", {1, 2}, not_a_number, 3, 'x'},
      {"- 1", {}, not_a_number, 1, ' '},
      {"+-1", {}, not_a_number, 1, '-'},
      {"1.5", {1}, not_a_number, 1, '.'},
      {std::string("4\0 5", 4), {4}, not_a_number, 1, 0},
      {"\xc3\xa9", {}, not_a_number, 0, 0xc3},
      {"7 -", {7}, not_a_number, 3},
      {"1 2 3 4 -5 6 +7 8 9", {1, 2, 3, 4, -5, 6, 7, 8, 9}, end_of_input, 19},
      {"1 2 3 2147483648 5 6", {1, 2, 3}, out_of_range, 6},
      // Around the pairs of one digit that the pairs' read takes five bytes at a time (after a
      // first number, as positions come after a header).
      {"5 1 2 3 4\n9 0\t0 9\r", {5, 1, 2, 3, 4, 9, 0, 0, 9}, end_of_input, 18},
      {"5 1 2 3 4", {5, 1, 2, 3, 4}, end_of_input, 9},
      {"5 1 2 34 5 6 7 ", {5, 1, 2, 34, 5, 6, 7}, end_of_input, 15},
      {"5 1 23 ", {5, 1, 23}, end_of_input, 7},
      {"5 12 3 ", {5, 12, 3}, end_of_input, 7},
      {"5 1 2 -3 4 ", {5, 1, 2, -3, 4}, end_of_input, 11},
      {"5 1 : ", {5, 1}, not_a_number, 4, ':'},
      {"5 : 1 ", {5}, not_a_number, 2, ':'},
      {"5 1 / ", {5, 1}, not_a_number, 4, '/'},
      {"5 / 1 ", {5}, not_a_number, 2, '/'},
      {"5 1x3 ", {5, 1}, not_a_number, 3, 'x'},
      {"5x1 2 ", {5}, not_a_number, 1, 'x'},
      {"5 1 2x", {5, 1, 2}, not_a_number, 5, 'x'},
  };
  // Read one number at a time, or in runs of pairs with single numbers wherever a run stops
  // (as the case loop reads positions): both must see the same numbers and the same error.
  for (const bool in_pairs : {false, true}) {
    for (const std::size_t chunk : {SIZE_MAX, std::size_t{1}, std::size_t{3}}) {
      for (const ReaderCase& row : rows) {
        SCOPED_TRACE("input \"" + row.input + "\", chunk " + std::to_string(chunk) +
                     (in_pairs ? ", in pairs" : ""));
        const ReadAll read = read_all(row.input, chunk, in_pairs);
        EXPECT_EQ(read.values, row.values);
        EXPECT_EQ(read.status, row.final_status);
        EXPECT_EQ(read.error_offset, row.error_offset);
        EXPECT_EQ(read.error_byte, row.error_byte);
      }
    }
  }
}

// Streams of a tiny alphabet (one- and two-digit numbers, signs, every whitespace byte, a stray
// letter), read in pairs as the case loop reads positions and one number at a time, in reads of
// 1 to 6 bytes and whole: the same numbers, status, error offset and byte. The longest streams pass
// a 64 KiB block's end, where the pairs' read looks past the last byte read.
TEST(IntReader, PairsReadAsNumbersOneByOne) {
  const std::vector<std::string> pieces = {"1",  "7",  "0", "9", " ", "\n", "\t", "\r",  "\v",
                                           "\f", "42", "-", "+", "x", ":",  "/",  " 3 5"};
  uint64_t state = 12345;
  const auto next_random = [&state](uint64_t n) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % n;
  };
  for (int stream = 0; stream < 3000; ++stream) {
    std::string input;
    const uint64_t length = stream < 2990 ? 1 + next_random(40) : 30000 + next_random(20000);
    for (uint64_t i = 0; i < length; ++i) {
      // Mostly well-formed pairs, so that runs of them are long; a stray byte now and then.
      input +=
          next_random(4) != 0 ? " " + pieces[next_random(4)] : pieces[next_random(pieces.size())];
    }
    const auto expected = read_all(input, SIZE_MAX, false);
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4},
                                    std::size_t{5}, std::size_t{6}, SIZE_MAX}) {
      if (length > 40 && chunk < 5) continue;  // the long streams: a few chunk sizes suffice
      ASSERT_EQ(read_all(input, chunk, true), expected)
          << "input \"" << input.substr(0, 200) << "\", chunk " << chunk;
    }
  }
}

// Returns an error after handing out its data, as a failing device would.
class FailingSource final : public InputSource {
 public:
  std::ptrdiff_t read(std::span<char> buffer) override {
    if (sent_) return -5;  // EIO
    sent_ = true;
    buffer[0] = '4';
    buffer[1] = '2';
    return 2;
  }

 private:
  bool sent_ = false;
};

TEST(IntReader, ReportsSourceErrors) {
  FailingSource source;
  IntReader reader(source);
  int32_t value;
  EXPECT_EQ(reader.next(value), ReadStatus::input_error);
  EXPECT_EQ(reader.error_code(), 5);
}

}  // namespace
}  // namespace freecells
