// Reads 32-bit signed decimal integers from an InputSource the way the "%d" conversion of
// the formatted scanner reads them: skip whitespace (space, \t, \n, \v, \f, \r), take an
// optional '+' or '-', then one or more digits; the number ends at the first byte that is
// not a digit, so "3-3" is 3 then -3.
//
// Input is read in blocks of up to 64 KiB, so the reader may hold bytes past the current
// number; but the source is asked for more only when the number being read needs it, so a
// caller never waits for bytes beyond the current number's end, and give_back_unread() returns
// what is held to a seekable source. Does not allocate after construction.
//
// next_careful() is the definition of reading a number; the in-buffer parsers are a fast path
// that may only decline ("ask the careful path") and share its sign limit and negation.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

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
    const char* after = parse_in_buffer(pos_, value);
    if (after == nullptr) return next_careful(value);
    pos_ = after;
    return ReadStatus::ok;
  }

  // Reads the next two integers if they are a pair of one digit each (is_short_pair), as a
  // header's W and H are on a board up to 9 on a side; false, reading nothing, otherwise.
  bool next_short_pair(int32_t& first, int32_t& second) {
    if (!is_short_pair(pos_)) return false;
    first = static_cast<int32_t>(digit_value(pos_[1]));
    second = static_cast<int32_t>(digit_value(pos_[3]));
    pos_ += 4;
    return true;
  }

  // Reads up to `count` pairs of integers while both lie wholly inside the buffer and calls
  // pair(first, second) for each; returns how many pairs it read. It stops early at the
  // buffer's end or at anything unusual (an error, a number out of range), which the caller
  // then reads with next(). Keeping the position in a register across the whole run of
  // pairs is what makes this faster than calling next() twice per pair.
  template <class Pair>
  int64_t next_pairs(int64_t count, Pair&& pair) {
    const char* p = pos_;
    int64_t done = 0;
    // Pairs of one digit each, as every position on a board up to 9 on a side, go first, five
    // bytes and one branch a pair, until the first pair of another form.
    for (; done < count && is_short_pair(p); ++done, p += 4) {
      pair(static_cast<int32_t>(digit_value(p[1])), static_cast<int32_t>(digit_value(p[3])));
    }
    for (; done < count; ++done) {
      int32_t first, second;
      const char* q = parse_in_buffer(p, first);
      if (q == nullptr) break;
      q = parse_in_buffer(q, second);
      if (q == nullptr) break;
      p = q;
      pair(first, second);
    }
    pos_ = p;
    return done;
  }

  // After a failure: the byte offset of the problem (the first byte of the bad number, the
  // offending byte, or the end of input) with its line and column (from 1; the column counts
  // bytes), and, for not_a_number, the offending byte or -1 when the input ended after a sign.
  uint64_t error_offset() const { return error_offset_; }
  uint64_t error_line() const { return error_line_; }
  uint64_t error_column() const { return error_column_; }
  int error_byte() const { return error_byte_; }
  // Points error_offset, error_line and error_column just after the last number read, for a
  // failure that is not the input's (memory running out). Allocates nothing.
  void locate_last_number() { locate(offset()); }
  int error_code() const { return error_code_; }
  // The bytes taken so far: the offset just after the last number read.
  uint64_t position() const { return offset(); }
  // For out_of_range: the number as written, from its sign, cut after 20 bytes with "...".
  std::string error_number() const;

  // Hands the bytes read from the source but not parsed back to it (see InputSource), so
  // that the next reader of a seekable input starts right after the last number read.
  void give_back_unread() {
    source_.give_back(static_cast<std::size_t>(end_ - pos_));
    pos_ = end_;
  }

 private:
  // Space, \t, \n, \v, \f and \r: the whitespace of the "C" locale.
  static bool is_space(char c) { return kSpace[static_cast<unsigned char>(c)]; }
  static constexpr std::array<bool, 256> kSpace = [] {
    std::array<bool, 256> table{};
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'})
      table[static_cast<unsigned char>(c)] = true;
    return table;
  }();
  static bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
  static unsigned digit_value(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }

  // Whether p starts "S D S D S", S a whitespace byte and D a digit: two one-digit numbers,
  // each with one byte of whitespace before it and the second ended by whitespace, so that both
  // lie wholly inside the buffered data (the sentinel is not whitespace). Reads five bytes,
  // which the buffer's padding keeps inside it, and tests them all with one branch.
  bool is_short_pair(const char* p) const {
    return is_space(p[0]) & (digit_value(p[1]) < 10) & is_space(p[2]) & (digit_value(p[3]) < 10) &
           is_space(p[4]);
  }

  // Parses the number at p into `value` and returns the byte after it, or nullptr when the
  // careful way must decide: the number is missing, out of range, or may go on past the
  // buffered data. The byte after the data is a sentinel that is neither whitespace, sign
  // nor digit, so these loops need no bounds checks; reaching it means "read more".
  // Unsigned numbers, the common case, take the shortest way.
  const char* parse_in_buffer(const char* p, int32_t& value) const {
    while (is_space(*p)) ++p;
    uint64_t magnitude;
    if (const char* after = parse_digits(p, magnitude_limit(false), magnitude)) [[likely]] {
      value = static_cast<int32_t>(magnitude);
      return after;
    }
    const Parsed signed_number = parse_signed_in_buffer(p);
    if (signed_number.after != nullptr) value = signed_number.value;
    return signed_number.after;
  }

  // The same for a number that starts at p with a sign; after is nullptr for anything else.
  // Returned in registers, so that the caller's value never has its address taken and stays
  // in a register on the common way.
  struct Parsed {
    const char* after;
    int32_t value;
  };
  [[gnu::noinline]] Parsed parse_signed_in_buffer(const char* p) const {
    const bool negative = *p == '-';
    if (!negative && *p != '+') return {nullptr, 0};
    uint64_t magnitude;
    p = parse_digits(p + 1, magnitude_limit(negative), magnitude);
    return {p, p != nullptr ? with_sign(magnitude, negative) : 0};
  }

  // The largest magnitude of a 32-bit number of each sign, and the number itself.
  static uint64_t magnitude_limit(bool negative) { return (uint64_t{1} << 31) - !negative; }
  static int32_t with_sign(uint64_t magnitude, bool negative) {
    const auto m = static_cast<int64_t>(magnitude);  // at most 2^31
    return static_cast<int32_t>(negative ? -m : m);
  }

  // The digits at p (one at least) into `magnitude`; nullptr past `limit` (at most 2^31, so
  // magnitude * 10 + 9 cannot overflow) or when the digits reach the end of the data.
  const char* parse_digits(const char* p, uint64_t limit, uint64_t& magnitude) const {
    unsigned d = digit_value(*p);
    if (d >= 10) return nullptr;
    magnitude = d;
    while ((d = digit_value(*++p)) < 10) {
      magnitude = magnitude * 10 + d;
      if (magnitude > limit) return nullptr;
    }
    return p == end_ ? nullptr : p;  // at the end, the number may go on in the next block
  }

  // The whole of next(), taking one byte at a time and refilling the buffer as needed.
  [[gnu::noinline]] ReadStatus next_careful(int32_t& value);
  // Makes at least one unread byte available; false at end of input or on error.
  bool fill();
  uint64_t offset() const { return consumed_ + static_cast<uint64_t>(pos_ - buffer_.get()); }
  ReadStatus fail(ReadStatus status, uint64_t at, int byte = -1);
  void locate(uint64_t at);
  // Keeps the first bytes of the number being read, for error_number().
  void keep(char c) {
    if (number_length_ < kNumberShown + 1) number_text_[number_length_] = c;
    ++number_length_;
  }

  static constexpr std::size_t kBlock = 64 * 1024;
  // Bytes after the sentinel, so that is_short_pair may read four bytes past any position.
  static constexpr std::size_t kPadding = 4;
  static constexpr char kSentinel = 'e';
  // Ends the data at buffer_[size] with the sentinel, and the padding after it too, so that
  // every byte a parser may read is set. Once a block, out of the case loop's way.
  [[gnu::noinline]] void end_data(std::size_t size) {
    std::fill_n(buffer_.get() + size, 1 + kPadding, kSentinel);
  }
  InputSource& source_;
  std::unique_ptr<char[]> buffer_;
  const char* pos_;
  const char* end_;
  uint64_t consumed_ = 0;        // bytes before buffer_[0]
  uint64_t lines_consumed_ = 0;  // line feeds before buffer_[0]
  uint64_t line_start_ = 0;      // the offset after the last of them, or 0
  bool at_end_ = false;
  static constexpr std::size_t kNumberShown = 20;
  std::array<char, kNumberShown + 1> number_text_{};
  std::size_t number_length_ = 0;
  uint64_t error_offset_ = 0;
  uint64_t error_line_ = 0;
  uint64_t error_column_ = 0;
  int error_byte_ = -1;
  int error_code_ = 0;
};

}  // namespace freecells
