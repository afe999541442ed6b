// Reads 32-bit signed decimal integers from an InputSource the way the "%d" conversion of
// the formatted scanner reads them: skip whitespace (space, \t, \n, \v, \f, \r), take an
// optional '+' or '-', then one or more digits; the number ends at the first byte that is
// not a digit, so "3-3" is 3 then -3.
//
// Input is read in blocks of up to 64 KiB, but the source is asked for more only when the
// number being read needs it: a caller never waits for bytes beyond the current number's end.
// Does not allocate after construction and never reads more than one number's worth ahead.
#pragma once

#include <cstdint>
#include <memory>

#include "driver/io.hpp"

namespace freecells {

enum class ReadStatus {
  ok,
  end_of_input,  // no number started before the input ended
  not_a_number,  // a byte that cannot start or continue the number
  out_of_range,  // the digits leave [-2147483648, 2147483647]
  input_error,   // the source failed; error_code() says why
};

class IntReader {
 public:
  explicit IntReader(InputSource& source);

  // Reads the next integer into `value`. The fast path handles a number that lies wholly
  // inside the buffer; anything that reaches the buffer's end, and every error, goes the
  // careful way, byte by byte.
  ReadStatus next(int32_t& value) {
    // The byte after the buffered data is a sentinel that is neither whitespace, sign nor
    // digit, so these loops need no bounds checks; reaching it means "read more".
    const char* p = pos_;
    while (is_space(*p)) ++p;
    const bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    if (!is_digit(*p)) return next_careful(value);
    // At most 2^31 before each step, so the product cannot overflow.
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    uint64_t magnitude = 0;
    do {
      magnitude = magnitude * 10 + static_cast<unsigned char>(*p++ - '0');
      if (magnitude > limit) return next_careful(value);
    } while (is_digit(*p));
    if (p == end_) return next_careful(value);  // the number may go on in the next block
    pos_ = p;
    value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude)
                                          : static_cast<int64_t>(magnitude));
    return ReadStatus::ok;
  }

  // After a failure: the byte offset of the problem (the first byte of the bad number, the
  // offending byte, or the end of input) and, for not_a_number, the offending byte or -1
  // when the input ended after a sign.
  uint64_t error_offset() const { return error_offset_; }
  int error_byte() const { return error_byte_; }
  int error_code() const { return error_code_; }

 private:
  static bool is_space(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') < 5; }
  static bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

  // The whole of next(), taking one byte at a time and refilling the buffer as needed.
  [[gnu::noinline]] ReadStatus next_careful(int32_t& value);
  // Makes at least one unread byte available; false at end of input or on error.
  bool fill();
  uint64_t offset() const { return consumed_ + static_cast<uint64_t>(pos_ - buffer_.get()); }
  ReadStatus fail(ReadStatus status, uint64_t at, int byte = -1);

  static constexpr std::size_t kBlock = 64 * 1024;
  static constexpr char kSentinel = 'e';
  InputSource& source_;
  std::unique_ptr<char[]> buffer_;
  const char* pos_;
  const char* end_;
  uint64_t consumed_ = 0;  // bytes before buffer_[0]
  bool at_end_ = false;
  uint64_t error_offset_ = 0;
  int error_byte_ = -1;
  int error_code_ = 0;
};

}  // namespace freecells
