// A job's bytes: where freecells-parallel's jobs read the input again, and where a job's fault
// lies in the whole stream.
//
// A job is a run of the input's own bytes (plan.hpp). Where the input is a file the jobs read it
// where it is, by offset; where it is a pipe, the plan pass writes every byte it reads into a
// copy in the run's directory (PipeCopySource), and the jobs read that. A job on this machine
// reads its range through kInputName in the run's directory: for a file, a link to this
// process's descriptor of it (link_input). A job on a host gets its range and the terminator on
// its ssh session's standard input, sent from here by freecells-job --send from that same name
// (host_connections.hpp). Nothing is copied for a job: its bytes stay in the input, or in the
// pipe's one copy. place_in_stream reads the bytes before a job's, for a fault's line.
//
// Tested: tests/parallel_test.cpp (a job's fault placed in the stream, the counts in this
// process) and tests/parallel_lines.sh (files and pipes, over cores and hosts).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "driver/io.hpp"

namespace freecells {

// The input as the jobs on this machine read it: a name in the run's directory.
inline constexpr std::string_view kInputName = "input";

// Where the jobs' bytes are read again: the input file, or a pipe's copy.
struct JobBytes {
  int source = -1;     // readable by offset
  uint64_t base = 0;   // the offset of the plan's first byte in it
  uint64_t bytes = 0;  // the bytes from there, where known
  int writer = -1;     // the copy being written, for a pipe; else -1
  bool from_pipe() const { return writer >= 0; }
};

// The input at `fd` as a file read where it is: true, with `bytes` set, if it is a file.
bool read_in_place(int fd, JobBytes& bytes);

// A pipe's copy, kInputName in `directory`, made now for `bytes`. 0 or an errno value.
int make_pipe_copy(const std::string& directory, JobBytes& bytes);

// For the jobs on this machine: kInputName in `directory`, a link to this process's
// descriptor `fd` of the input file. 0 or an errno value (ENOENT without /proc).
int link_input(int fd, const std::string& directory);

// Every byte read from a pipe, also written to its copy.
class PipeCopySource final : public InputSource {
 public:
  PipeCopySource(int fd, int copy) : input_(fd), copy_(copy) {}
  std::ptrdiff_t read(std::span<char> buffer) override;

 private:
  FdSource input_;
  FdSink copy_;
};

// A job's bytes as a case stream of their own, read by offset: `length` bytes at `offset`
// from the plan's first byte, then the terminator.
inline RangeSource job_range(const JobBytes& bytes, uint64_t offset, uint64_t length) {
  return RangeSource(bytes.source, bytes.base + offset, length);
}

// Where byte `offset` from the plan's first lies in the stream, in the GNU form's terms: its
// line and its column (in bytes), both from 1. Reads the bytes before it: for a fault's line.
struct StreamPlace {
  uint64_t line = 1, column = 1;
};
StreamPlace place_in_stream(const JobBytes& bytes, uint64_t offset);

// An error line "PREFIX LINE:COLUMN: ..." of a job's bytes counted as a stream of their own (a
// case loop's), its place moved to the whole stream's, the job starting at `start`; any other
// line as it is.
std::string placed_in_stream(const std::string& error, std::string_view prefix,
                             const StreamPlace& start);

}  // namespace freecells
