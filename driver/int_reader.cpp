#include "driver/int_reader.hpp"

namespace freecells {

IntReader::IntReader(InputSource& source)
    : source_(source), buffer_(new char[kBlock + 1]), pos_(buffer_.get()), end_(buffer_.get()) {
  buffer_[0] = kSentinel;
}

bool IntReader::fill() {
  if (pos_ < end_) return true;
  if (at_end_) return false;
  consumed_ += static_cast<uint64_t>(end_ - buffer_.get());
  pos_ = end_ = buffer_.get();
  const std::ptrdiff_t n = source_.read({buffer_.get(), kBlock});
  if (n <= 0) {
    buffer_[0] = kSentinel;
    at_end_ = true;
    error_code_ = n < 0 ? static_cast<int>(-n) : 0;
    return false;
  }
  end_ = pos_ + n;
  buffer_[static_cast<std::size_t>(n)] = kSentinel;
  return true;
}

ReadStatus IntReader::fail(ReadStatus status, uint64_t at, int byte) {
  if (status != ReadStatus::out_of_range && error_code_ != 0) status = ReadStatus::input_error;
  error_offset_ = at;
  error_byte_ = byte;
  return status;
}

ReadStatus IntReader::next_careful(int32_t& value) {
  for (;;) {
    if (!fill()) return fail(ReadStatus::end_of_input, offset());
    if (!is_space(*pos_)) break;
    ++pos_;
  }
  const uint64_t start = offset();
  const bool negative = *pos_ == '-';
  if (*pos_ == '-' || *pos_ == '+') {
    ++pos_;
    if (!fill()) return fail(ReadStatus::not_a_number, offset());
  }
  if (!is_digit(*pos_)) {
    return fail(ReadStatus::not_a_number, offset(), static_cast<unsigned char>(*pos_));
  }
  // The magnitude stays <= 2^31 before each step, so magnitude * 10 + 9 fits in 64 bits.
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  uint64_t magnitude = 0;
  do {
    while (pos_ < end_ && is_digit(*pos_)) {
      magnitude = magnitude * 10 + static_cast<unsigned>(*pos_ - '0');
      if (magnitude > limit) return fail(ReadStatus::out_of_range, start);
      ++pos_;
    }
  } while (pos_ == end_ && fill());
  if (error_code_ != 0) return fail(ReadStatus::input_error, offset());
  value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                   : static_cast<int32_t>(magnitude);
  return ReadStatus::ok;
}

}  // namespace freecells
