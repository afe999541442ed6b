// Byte sources and line sinks for the case loop: file descriptors for the process,
// memory for tests and fuzzing; and opening an input file, with the line that says why not.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace freecells {

// Opens `path` for reading (closed on exec). Returns the descriptor, or -1 with `error` set to
// the line "PROGRAM: cannot open PATH: REASON".
int open_for_reading(const std::string& path, std::string_view program, std::string& error);

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Reads up to buffer.size() bytes, waiting only until at least one is available.
  // Returns the count, 0 at end of input, or -errno on failure.
  virtual std::ptrdiff_t read(std::span<char> buffer) = 0;
  // Returns the last `count` bytes read to the source where it can take them back (a
  // seekable file); elsewhere (a pipe, a terminal) they are lost.
  virtual void give_back(std::size_t count) { (void)count; }
};

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Writes all of `bytes` and makes them visible to the reader. Returns 0 or an errno value.
  virtual int write(std::string_view bytes) = 0;
  // Writes `text` and a line feed, allocating nothing. Returns 0 or an errno value.
  virtual int write_line(std::string_view text);
  // After a write that failed: how many of its first bytes went out before it did (a pipe or a
  // file can take part of a write, then refuse the rest); 0 where the sink cannot say.
  virtual std::size_t bytes_out_before_error() const { return 0; }

  // Writes `value` in decimal and a line feed, in one write. Returns 0 or an errno value.
  // One digit, the usual result of a small crowded board, is written without to_chars' call.
  int write_number_line(int64_t value) {
    char line[24];
    char* end = line + 1;
    if (static_cast<uint64_t>(value) < 10) {
      line[0] = static_cast<char>('0' + value);
    } else {
      end = std::to_chars(line, line + sizeof line - 1, value).ptr;
    }
    *end++ = '\n';
    return write({line, static_cast<std::size_t>(end - line)});
  }
};

class FdSource final : public InputSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  std::ptrdiff_t read(std::span<char> buffer) override;
  void give_back(std::size_t count) override;

 private:
  int fd_;
};

// Unbuffered: every write goes straight to the descriptor.
class FdSink final : public OutputSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  int write(std::string_view bytes) override;
  // In one write where the line is short, so that lines of several writers do not mix.
  int write_line(std::string_view text) override;
  std::size_t bytes_out_before_error() const override { return out_before_error_; }

 private:
  int fd_;
  std::size_t out_before_error_ = 0;
};

// What ends a run of a stream's cases taken on its own: a case stream again, whether its last
// case ended with a line feed or not.
inline constexpr std::string_view kRunTerminator = "\n0 0 0\n";

// LENGTH bytes of a file from OFFSET, read by offset, then kRunTerminator: a case stream made of
// a run of another's cases. A file shorter than its range ends there, without the terminator.
class RangeSource final : public InputSource {
 public:
  RangeSource(int fd, uint64_t offset, uint64_t length) : fd_(fd), offset_(offset), left_(length) {}
  std::ptrdiff_t read(std::span<char> buffer) override;

 private:
  int fd_;
  uint64_t offset_, left_;
  std::size_t terminator_done_ = 0;
};

// Gathers what is written and passes it on in blocks of about 1 MiB, for writers whose reader
// waits for the end anyway; counts the lines that pass. flush() passes on the rest.
class BlockSink final : public OutputSink {
 public:
  explicit BlockSink(OutputSink& output) : output_(output) { text_.reserve(kBlock); }
  int write(std::string_view bytes) override;
  int flush();
  int64_t lines() const { return lines_; }
  int error() const { return error_; }  // the first failed write's errno value, else 0

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  OutputSink& output_;
  std::string text_;
  int64_t lines_ = 0;
  int error_ = 0;  // the first failed write's, kept
};

// Hands out `data` at most `chunk` bytes per read, to exercise numbers split across reads.
class MemorySource final : public InputSource {
 public:
  explicit MemorySource(std::string_view data, std::size_t chunk = SIZE_MAX)
      : data_(data), chunk_(chunk) {}
  std::ptrdiff_t read(std::span<char> buffer) override;

 private:
  std::string_view data_;
  std::size_t chunk_;
};

class StringSink final : public OutputSink {
 public:
  int write(std::string_view bytes) override {
    text.append(bytes);
    return 0;
  }
  std::string text;
};

}  // namespace freecells
