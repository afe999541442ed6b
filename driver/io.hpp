// Byte sources and line sinks for the case loop: file descriptors for the process,
// memory for tests and fuzzing.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace freecells {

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

  // Writes `value` in decimal and a line feed, in one write. Returns 0 or an errno value.
  int write_number_line(int64_t value) {
    char line[24];
    char* end = std::to_chars(line, line + sizeof line - 1, value).ptr;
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

 private:
  int fd_;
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
