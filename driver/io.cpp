// Byte sources, line sinks and opening an input (io.hpp).
#include "driver/io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace freecells {

// Carries bytes from descriptors or memory into a caller's buffer, and from callers out to
// descriptors. Descriptor reads and writes that a signal interrupts are tried again; other
// failures come back as errno values, negated by the sources so that none passes for a count.
// RangeSource and BlockSink keep their progress between calls, and a BlockSink's last bytes stay
// in memory until flush().
int open_for_reading(const std::string& path, std::string_view program, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int open_error = errno;  // before anything else can set it
    error = std::string(program) + ": cannot open " + path + ": " + std::strerror(open_error);
  }
  return fd;
}

std::ptrdiff_t FdSource::read(std::span<char> buffer) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

void FdSource::give_back(std::size_t count) {
  // Fails harmlessly (ESPIPE) on a pipe or a terminal.
  if (count != 0) ::lseek(fd_, -static_cast<off_t>(count), SEEK_CUR);
}

int FdSink::write(std::string_view bytes) {
  const std::size_t size = bytes.size();
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // `bytes` has shrunk by each partial write: of 10 bytes, 4 taken and then a failure leave 6,
      // so 10 - 6 = 4 went out.
      out_before_error_ = size - bytes.size();
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int OutputSink::write_line(std::string_view text) {
  const int error = write(text);
  return error != 0 ? error : write("\n");
}

int FdSink::write_line(std::string_view text) {
  char line[1024];
  if (text.size() >= sizeof line) return OutputSink::write_line(text);
  std::memcpy(line, text.data(), text.size());
  line[text.size()] = '\n';
  return write({line, text.size() + 1});
}

std::ptrdiff_t RangeSource::read(std::span<char> buffer) {
  if (left_ == 0) {
    // The terminator is 7 bytes and may span reads: a 4-byte buffer gets 4, then 3, then 0, the
    // end of input.
    const std::size_t n = std::min(buffer.size(), kRunTerminator.size() - terminator_done_);
    std::memcpy(buffer.data(), kRunTerminator.data() + terminator_done_, n);
    terminator_done_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }
  for (;;) {
    const ssize_t n = ::pread(fd_, buffer.data(), std::min<uint64_t>(buffer.size(), left_),
                              static_cast<off_t>(offset_));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -errno;
    if (n == 0) {
      // The file ended inside the range. Marking the terminator as done keeps later reads at 0, so
      // a cut stream never looks complete.
      left_ = 0;
      terminator_done_ = kRunTerminator.size();
      return 0;
    }
    offset_ += static_cast<uint64_t>(n);
    left_ -= static_cast<uint64_t>(n);
    return n;
  }
}

int BlockSink::write(std::string_view bytes) {
  for (const char byte : bytes) lines_ += byte == '\n';
  text_.append(bytes);
  return text_.size() >= kBlock ? flush() : error_;
}

int BlockSink::flush() {
  // After a failed write nothing more is passed on, so no later text follows a gap; it is still
  // cleared below, to keep memory bounded.
  if (error_ == 0 && !text_.empty()) error_ = output_.write(text_);
  text_.clear();
  return error_;
}

std::ptrdiff_t MemorySource::read(std::span<char> buffer) {
  const std::size_t n = std::min({buffer.size(), chunk_, data_.size()});
  std::memcpy(buffer.data(), data_.data(), n);
  data_.remove_prefix(n);
  return static_cast<std::ptrdiff_t>(n);
}

}  // namespace freecells
