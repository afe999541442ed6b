// A job's bytes (job_bytes.hpp).
#include "driver/parallel/job_bytes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace freecells {

namespace {

std::string input_path(const std::string& directory) {
  return directory + "/" + std::string(kInputName);
}

// Copies `length` bytes at `offset` of `from` to the end of `to`: in the kernel where it can,
// else through a buffer. 0 or an errno value.
int copy_bytes(int from, uint64_t offset, uint64_t length, int to) {
  auto at = static_cast<off_t>(offset);
  while (length > 0) {
    const ssize_t n = copy_file_range(from, &at, to, nullptr, length, 0);
    if (n > 0) {
      length -= static_cast<uint64_t>(n);
      continue;
    }
    if (n == 0) return EIO;  // the source is shorter than planned
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
    char buffer[1 << 16];
    while (length > 0) {
      const ssize_t got = pread(from, buffer, std::min<uint64_t>(length, sizeof buffer), at);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return got == 0 ? EIO : errno;
      FdSink sink(to);
      if (const int error = sink.write({buffer, static_cast<std::size_t>(got)}); error != 0) {
        return error;
      }
      at += got;
      length -= static_cast<uint64_t>(got);
    }
  }
  return 0;
}

}  // namespace

bool read_in_place(int fd, JobBytes& bytes) {
  struct stat status;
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
  const std::string descriptor = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
  if (symlink(descriptor.c_str(), path.c_str()) != 0) return errno;
  const int check = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (check < 0) return errno;
  close(check);
  return 0;
}

std::ptrdiff_t PipeCopySource::read(std::span<char> buffer) {
  const std::ptrdiff_t n = input_.read(buffer);
  if (n <= 0) return n;
  if (const int error = copy_.write({buffer.data(), static_cast<std::size_t>(n)}); error != 0) {
    return -error;
  }
  return n;
}

int write_job_copy(int source, uint64_t offset, uint64_t length, const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int error = copy_bytes(source, offset, length, fd);
  if (error == 0) error = FdSink(fd).write(kRunTerminator);
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace freecells
