/*
 * Moves bytes between the driver and file descriptors or memory. Sources report failure as a
 * negative errno and the end of input as 0, while sinks return 0 or a positive errno. Both
 * descriptor loops retry calls that a signal interrupted.
 */
#include "driver/io.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace freecells {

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
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // One call may take only part of the bytes; the loop goes on with the rest.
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
  // A text of 1023 bytes still fits with its line feed; a longer one takes at least two writes.
  if (text.size() >= sizeof line) return OutputSink::write_line(text);
  std::memcpy(line, text.data(), text.size());
  line[text.size()] = '\n';
  return write({line, text.size() + 1});
}

std::ptrdiff_t MemorySource::read(std::span<char> buffer) {
  // Once data_ is used up n is 0, which the reader takes as end of input.
  const std::size_t n = std::min({buffer.size(), chunk_, data_.size()});
  std::memcpy(buffer.data(), data_.data(), n);
  data_.remove_prefix(n);
  return static_cast<std::ptrdiff_t>(n);
}

}  // namespace freecells
