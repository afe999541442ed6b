// A job's bytes (job_bytes.hpp).
#include "driver/parallel/job_bytes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace freecells {

namespace {

// Gives the plan's bytes a descriptor that can be read by offset, and turns such offsets into
// places in an error line. A regular file is used where it is, while a pipe is copied to a new
// file as PipeCopySource reads it. The link to a file and the copy of a pipe take the same name,
// and both calls that create it refuse a name that exists. place_in_stream finds the line and
// column where a job starts, and placed_in_stream shifts a job's own error by them.
std::string input_path(const std::string& directory) {
  return directory + "/" + std::string(kInputName);
}

}  // namespace

bool read_in_place(int fd, JobBytes& bytes) {
  struct stat status;
  // The plan starts at the descriptor's current position, not at byte 0: a 100-byte file already
  // read to 40 gives base 40 and 60 bytes. For anything but a regular file `bytes` stays as it
  // was.
  const off_t at = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? lseek(fd, 0, SEEK_CUR) : -1;
  if (at < 0) return false;
  bytes.source = fd;
  bytes.base = static_cast<uint64_t>(at);
  bytes.bytes = static_cast<uint64_t>(std::max<off_t>(status.st_size - at, 0));
  return true;
}

int make_pipe_copy(const std::string& directory, JobBytes& bytes) {
  const std::string path = input_path(directory);
  bytes.writer = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (bytes.writer < 0) return errno;
  bytes.source = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return bytes.source < 0 ? errno : 0;
}

int link_input(int fd, const std::string& directory) {
  const std::string path = input_path(directory);
  // The pid is spelled out because /proc/self would lead another process to its own descriptors.
  const std::string descriptor = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
  if (symlink(descriptor.c_str(), path.c_str()) != 0) return errno;
  // symlink succeeds even where its target does not exist, so only an open shows that the link
  // leads somewhere.
  const int check = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (check < 0) return errno;
  close(check);
  return 0;
}

std::ptrdiff_t PipeCopySource::read(std::span<char> buffer) {
  const std::ptrdiff_t n = input_.read(buffer);
  if (n <= 0) return n;
  // The copy is written before the bytes are returned, so the reader never sees a byte whose write
  // to the copy failed.
  if (const int error = copy_.write({buffer.data(), static_cast<std::size_t>(n)}); error != 0) {
    return -error;
  }
  return n;
}

StreamPlace place_in_stream(const JobBytes& bytes, uint64_t offset) {
  StreamPlace place;
  char buffer[1 << 16];
  for (uint64_t at = 0; at < offset;) {
    const ssize_t n = pread(bytes.source, buffer, std::min<uint64_t>(sizeof buffer, offset - at),
                            static_cast<off_t>(bytes.base + at));
    if (n < 0 && errno == EINTR) continue;
    // An early end or a read error ends the count, and the place is then that of the bytes read so
    // far.
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      place.column = buffer[i] == '\n' ? 1 : place.column + 1;
      place.line += buffer[i] == '\n';
    }
    at += static_cast<uint64_t>(n);
  }
  return place;
}

std::string placed_in_stream(const std::string& error, std::string_view prefix,
                             const StreamPlace& start) {
  if (!std::string_view(error).starts_with(prefix)) return error;
  // LINE:COLUMN: after the prefix, each a number.
  const char* const begin = error.data() + prefix.size();
  const char* const end = error.data() + error.size();
  uint64_t line = 0, column = 0;
  const auto [after_line, line_error] = std::from_chars(begin, end, line);
  if (line_error != std::errc() || after_line == end || *after_line != ':') return error;
  const auto [after_column, column_error] = std::from_chars(after_line + 1, end, column);
  if (column_error != std::errc() || after_column == end || *after_column != ':') return error;
  // Within the job's first line its columns follow the stream's before it; past it, not.
  const uint64_t stream_column = line == 1 ? start.column - 1 + column : column;
  // With a job starting at 5:4, its error at 1:3 becomes 5:6, and one at 2:3 becomes 6:3.
  return std::string(prefix) + std::to_string(start.line - 1 + line) + ":" +
         std::to_string(stream_column) + std::string(after_column, end);
}

}  // namespace freecells
