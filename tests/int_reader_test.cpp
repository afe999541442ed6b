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
  };
  // Read one number at a time, or in runs of pairs with single numbers wherever a run stops
  // (as the case loop reads positions): both must see the same numbers and the same error.
  for (const bool in_pairs : {false, true}) {
    for (const std::size_t chunk : {SIZE_MAX, std::size_t{1}, std::size_t{3}}) {
      for (const ReaderCase& row : rows) {
        MemorySource source(row.input, chunk);
        IntReader reader(source);
        std::vector<int32_t> values;
        const auto keep_pair = [&](int32_t a, int32_t b) { values.insert(values.end(), {a, b}); };
        int32_t value = 0;
        ReadStatus status;
        do {
          if (in_pairs) reader.next_pairs(1000, keep_pair);
          status = reader.next(value);
          if (status == ok) values.push_back(value);
        } while (status == ok);
        SCOPED_TRACE("input \"" + row.input + "\", chunk " + std::to_string(chunk) +
                     (in_pairs ? ", in pairs" : ""));
        EXPECT_EQ(values, row.values);
        EXPECT_EQ(status, row.final_status);
        EXPECT_EQ(reader.error_offset(), row.error_offset);
        if (status == not_a_number) {
          EXPECT_EQ(reader.error_byte(), row.error_byte);
        }
      }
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
