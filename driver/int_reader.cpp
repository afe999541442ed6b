#include "driver/int_reader.hpp"

#include <string.h>  // memrchr

#include <algorithm>

namespace freecells {

IntReader::IntReader(InputSource& source)
    : source_(source),
      buffer_(new char[kBlock + 1 + kPadding]),
      pos_(buffer_.get()),
      end_(buffer_.get()) {
  end_data(0);
}

bool IntReader::fill() {
  if (pos_ < end_) return true;
  if (at_end_) return false;
  // Lines of the block about to go, for the positions of error messages: counted in whole
  // runs of 240 bytes (15 vectors of 16) into a byte-wide counter, which the compiler turns
  // into vector compares with no scalar tail, the last part run byte by byte, and memrchr for
  // the last line feed.
  const char* const data = buffer_.get();
  const std::size_t size = static_cast<std::size_t>(end_ - data);
  uint64_t feeds = 0;
  std::size_t run = 0;
  for (; run + 240 <= size; run += 240) {
    uint8_t in_run = 0;
    for (std::size_t i = 0; i < 240; ++i)
      in_run = static_cast<uint8_t>(in_run + (data[run + i] == '\n'));
    feeds += in_run;
  }
  for (; run < size; ++run) feeds += data[run] == '\n';
  if (feeds != 0) {
    lines_consumed_ += feeds;
    const auto* last = static_cast<const char*>(memrchr(buffer_.get(), '\n', size));
    line_start_ = consumed_ + static_cast<uint64_t>(last - buffer_.get()) + 1;
  }
  consumed_ += static_cast<uint64_t>(end_ - buffer_.get());
  pos_ = end_ = buffer_.get();
  const std::ptrdiff_t n = source_.read({buffer_.get(), kBlock});
  if (n <= 0) {
    end_data(0);
    at_end_ = true;
    error_code_ = n < 0 ? static_cast<int>(-n) : 0;
    return false;
  }
  end_ = pos_ + n;
  end_data(static_cast<std::size_t>(n));
  return true;
}

ReadStatus IntReader::fail(ReadStatus status, uint64_t at, int byte) {
  if (status != ReadStatus::out_of_range && error_code_ != 0) status = ReadStatus::input_error;
  error_byte_ = byte;
  locate(at);
  return status;
}

void IntReader::locate(uint64_t at) {
  // Line and column of `at`: it lies in the buffer, or in a number that began in an earlier
  // block, with no line feed between it and the buffer. Allocates nothing.
  error_offset_ = at;
  error_line_ = lines_consumed_ + 1;
  uint64_t line_start = line_start_;
  if (at > consumed_) {
    const char* const stop = buffer_.get() + (at - consumed_);
    for (const char* p = buffer_.get(); (p = std::find(p, stop, '\n')) != stop; ++p) {
      ++error_line_;
      line_start = consumed_ + static_cast<uint64_t>(p - buffer_.get()) + 1;
    }
  }
  error_column_ = at - line_start + 1;
}

std::string IntReader::error_number() const {
  const std::size_t shown = std::min(number_length_, kNumberShown);
  return std::string(number_text_.data(), shown) + (number_length_ > shown ? "..." : "");
}

ReadStatus IntReader::next_careful(int32_t& value) {
  for (;;) {
    if (!fill()) return fail(ReadStatus::end_of_input, offset());
    if (!is_space(*pos_)) break;
    ++pos_;
  }
  const uint64_t start = offset();
  number_length_ = 0;
  const bool negative = *pos_ == '-';
  if (*pos_ == '-' || *pos_ == '+') {
    keep(*pos_++);
    if (!fill()) return fail(ReadStatus::not_a_number, offset());
  }
  if (!is_digit(*pos_)) {
    return fail(ReadStatus::not_a_number, offset(), static_cast<unsigned char>(*pos_));
  }
  // The magnitude stays <= 2^31 before each step, so magnitude * 10 + 9 fits in 64 bits.
  // Past the limit, digits are only kept, up to one more than an error message shows.
  const uint64_t limit = magnitude_limit(negative);
  uint64_t magnitude = 0;
  do {
    while (pos_ < end_ && is_digit(*pos_)) {
      if (magnitude <= limit) magnitude = magnitude * 10 + digit_value(*pos_);
      keep(*pos_++);
      if (magnitude > limit && number_length_ > kNumberShown) break;
    }
  } while (pos_ == end_ && (magnitude <= limit || number_length_ <= kNumberShown) && fill());
  if (magnitude > limit) return fail(ReadStatus::out_of_range, start);
  if (error_code_ != 0) return fail(ReadStatus::input_error, offset());
  value = with_sign(magnitude, negative);
  return ReadStatus::ok;
}

}  // namespace freecells
