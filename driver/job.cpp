// freecells-job (job.hpp).
#include "driver/job.hpp"

#include <unistd.h>

#include <cstring>
#include <string>

#include "driver/arguments.hpp"
#include "driver/case_loop.hpp"
#include "driver/heap_warmup.hpp"
#include "driver/job_frame.hpp"
#include "driver/part_count.hpp"

namespace freecells {

namespace {

// Runs one job: reads the arguments into a JobArguments, then either copies a byte range to the
// output or counts cases into a framed block of answers. In the counting path the answers and the
// closing line go through the same BlockSink, so they leave in order and the line count is at hand
// when the frame closes. The flush at the end comes before the exit status is settled, since a
// failed write overrides a successful count.
constexpr std::string_view kProgram = "freecells-job";
constexpr std::string_view kOutOfMemory = "freecells-job: out of memory";
constexpr std::string_view kUsage =
    "usage: freecells-job [--run NAME] [--bytes OFFSET+LENGTH] JOB FIRST FILE [I N], to count "
    "the cases of FILE (or part I of N of its one case), the first of them case FIRST of the "
    "stream; or freecells-job --send OFFSET+LENGTH FILE, to write those bytes and 0 0 0";

struct JobArguments {
  int64_t job = 0, first = 0, part = 0, parts = 0;  // parts 0: a whole stream
  std::string_view file;
  bool range = false, send = false;
  int64_t offset = 0, length = 0;
};

// "OFFSET+LENGTH"
bool read_range(std::string_view text, JobArguments& job) {
  // The search starts at 1, so a leading '+' is never taken for the separator: "100+50" splits at
  // 3 into offset 100 and length 50. Signs written as '+' are refused below for both numbers.
  const std::size_t plus = text.find('+', 1);
  if (plus == std::string_view::npos) return false;
  job.range = true;
  return read_integer_argument(text.substr(0, plus), job.offset) == ArgumentRead::ok &&
         read_integer_argument(text.substr(plus + 1), job.length) == ArgumentRead::ok &&
         job.offset >= 0 && job.length >= 0 && text[0] != '+' && text[plus + 1] != '+';
}

bool read_arguments(std::span<const std::string_view> arguments, JobArguments& job) {
  // This form is matched first and takes exactly three arguments, so --run and --bytes cannot be
  // combined with it.
  if (arguments.size() == 3 && arguments[0] == "--send") {
    job.send = true;
    job.file = arguments[2];
    // FILE is opened by its path when sending, so "-" has no meaning as standard input here and is
    // refused.
    return read_range(arguments[1], job) && job.file != "-";
  }
  // NAME only marks the process, for whoever ends a run's jobs still there.
  if (arguments.size() >= 2 && arguments[0] == "--run" && !arguments[1].empty()) {
    arguments = arguments.subspan(2);
  }
  if (arguments.size() >= 2 && arguments[0] == "--bytes") {
    if (!read_range(arguments[1], job)) return false;
    arguments = arguments.subspan(2);
  }
  // Empty arguments at the end stand for none (an engine's columns past a line's end).
  while (!arguments.empty() && arguments.back().empty())
    arguments = arguments.first(arguments.size() - 1);
  // What is left is JOB FIRST FILE, or those and I N. Trimming comes first, so "3 41 cases.txt"
  // with two empty arguments after it counts as three, a whole stream.
  if (arguments.size() != 3 && arguments.size() != 5) return false;
  const auto number = [](std::string_view text, int64_t& value, int64_t least) {
    return read_integer_argument(text, value) == ArgumentRead::ok && value >= least;
  };
  job.file = arguments[2];
  if (!number(arguments[0], job.job, 0) || !number(arguments[1], job.first, 1)) return false;
  if (arguments.size() == 3) return true;
  return number(arguments[3], job.part, 0) && number(arguments[4], job.parts, 1) &&
         job.part < job.parts;
}

RunOutcome count(const JobArguments& job, InputSource& input, OutputSink& output) {
  const StreamNames names{kProgram, job.file == "-" ? "stdin" : job.file, job.first};
  if (job.parts == 0) return run_cases(input, output, names);
  return write_part(input, output, job.part, job.parts, names);
}

// --send: the job's bytes and the terminator, as another machine's freecells-job reads them on
// its standard input.
int send_range(const JobArguments& job, OutputSink& output, OutputSink& errors) {
  std::string error;
  const int fd = open_for_reading(std::string(job.file), kProgram, error);
  if (fd < 0) {
    errors.write_line(error);
    return 1;
  }
  RangeSource input(fd, static_cast<uint64_t>(job.offset), static_cast<uint64_t>(job.length));
  char buffer[1 << 16];
  uint64_t sent = 0;
  for (;;) {
    // RangeSource adds the terminator itself, so this loop only copies; a LENGTH of 0 still sends
    // the terminator.
    const std::ptrdiff_t n = input.read(buffer);
    if (n == 0) break;
    const int read_error = n < 0 ? static_cast<int>(-n) : 0;
    const int write_error =
        n > 0 ? output.write({buffer, static_cast<std::size_t>(n)}) : read_error;
    if (read_error != 0 || write_error != 0) {
      errors.write_line(std::string(kProgram) + ": cannot " +
                        (read_error != 0 ? "read " : "send ") + std::string(job.file) + ": " +
                        std::strerror(read_error != 0 ? read_error : write_error));
      return 1;
    }
    // Terminator bytes count too, for the check below: a LENGTH of 50 must give 50 + 7 = 57, while
    // a file ending 30 bytes into the range gives 30.
    sent += static_cast<uint64_t>(n);
  }
  // A file shorter than its range: the stream sent has no terminator, which its reader refuses.
  if (sent < static_cast<uint64_t>(job.length) + kRunTerminator.size()) {
    errors.write_line(std::string(kProgram) + ": " + std::string(job.file) +
                      " ends before its range");
    return 1;
  }
  return 0;
}

}  // namespace

int run_job_process(std::span<const std::string_view> arguments, OutputSink& output,
                    OutputSink& errors) {
  JobArguments job;
  if (!read_arguments(arguments, job)) {
    errors.write_line(std::string(kProgram) + ": " + std::string(kUsage));
    return 2;
  }
  if (job.send) return send_range(job, output, errors);
  BlockSink block(output);  // its block is reserved: the closing line needs no new memory
  // The input is opened and counted inside outcome_of, but `block` lives outside it, so answers
  // gathered before a failure are still there when the frame is closed.
  RunOutcome outcome = outcome_of([&]() -> RunOutcome {
    std::string error;
    const int fd =
        job.file == "-" ? STDIN_FILENO : open_for_reading(std::string(job.file), kProgram, error);
    if (fd < 0) return {1, std::move(error)};
    if (job.range) {
      // RangeSource reads with pread, which needs a seekable descriptor: with FILE "-", standard
      // input must then be a file, not a pipe.
      RangeSource input(fd, static_cast<uint64_t>(job.offset), static_cast<uint64_t>(job.length));
      return count(job, input, block);
    }
    FdSource input(fd);
    return count(job, input, block);
  });
  if (outcome.exit_status == 0) {
    // lines() is read before the call, so the closing line does not count itself: three answers
    // give a LINES of 3.
    write_frame_end(block, job.job, block.lines());
  } else {
    // A part's misuse (a second case, no case) is bad input here: a plan made the file.
    outcome.exit_status = 1;
    // An outcome without a message is reported as memory running out, from a constant text, so
    // that no string has to be built at this point.
    write_frame_failure(block, outcome.error.empty() ? std::string_view(kOutOfMemory)
                                                     : std::string_view(outcome.error));
  }
  // The results of the frame writes above can be ignored because BlockSink keeps its first error
  // and flush() returns it. The message goes to `errors`, as `output` is what failed.
  if (const int write_error = block.flush(); write_error != 0) {
    errors.write_line(std::string(kProgram) + ": cannot write the answers of job " +
                      std::to_string(job.job) + ": " + std::strerror(write_error));
    return 1;
  }
  return outcome.exit_status;
}

}  // namespace freecells
