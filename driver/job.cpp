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

constexpr std::string_view kProgram = "freecells-job";
constexpr std::string_view kOutOfMemory = "freecells-job: out of memory";
constexpr std::string_view kUsage =
    "usage: freecells-job [--bytes OFFSET+LENGTH] JOB FIRST FILE [I N], to count the cases of "
    "FILE (or part I of N of its one case), the first of them case FIRST of the stream";

struct JobArguments {
  int64_t job = 0, first = 0, part = 0, parts = 0;  // parts 0: a whole stream
  std::string_view file;
  bool range = false;
  int64_t offset = 0, length = 0;
};

// "OFFSET+LENGTH"
bool read_range(std::string_view text, JobArguments& job) {
  const std::size_t plus = text.find('+', 1);
  if (plus == std::string_view::npos) return false;
  job.range = true;
  return read_integer_argument(text.substr(0, plus), job.offset) == ArgumentRead::ok &&
         read_integer_argument(text.substr(plus + 1), job.length) == ArgumentRead::ok &&
         job.offset >= 0 && job.length >= 0 && text[0] != '+' && text[plus + 1] != '+';
}

bool read_arguments(std::span<const std::string_view> arguments, JobArguments& job) {
  if (arguments.size() >= 2 && arguments[0] == "--bytes") {
    if (!read_range(arguments[1], job)) return false;
    arguments = arguments.subspan(2);
  }
  // Empty arguments at the end stand for none (an engine's columns past a line's end).
  while (!arguments.empty() && arguments.back().empty())
    arguments = arguments.first(arguments.size() - 1);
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

}  // namespace

int run_job_process(std::span<const std::string_view> arguments, OutputSink& output,
                    OutputSink& errors) {
  JobArguments job;
  if (!read_arguments(arguments, job)) {
    errors.write_line(std::string(kProgram) + ": " + std::string(kUsage));
    return 2;
  }
  BlockSink block(output);  // its block is reserved: the closing line needs no new memory
  RunOutcome outcome = outcome_of([&]() -> RunOutcome {
    std::string error;
    const int fd =
        job.file == "-" ? STDIN_FILENO : open_for_reading(std::string(job.file), kProgram, error);
    if (fd < 0) return {1, std::move(error)};
    if (job.range) {
      RangeSource input(fd, static_cast<uint64_t>(job.offset), static_cast<uint64_t>(job.length));
      return count(job, input, block);
    }
    FdSource input(fd);
    return count(job, input, block);
  });
  if (outcome.exit_status == 0) {
    write_frame_end(block, job.job, block.lines());
  } else {
    // A part's misuse (a second case, no case) is bad input here: a plan made the file.
    outcome.exit_status = 1;
    write_frame_failure(block, outcome.error.empty() ? std::string_view(kOutOfMemory)
                                                     : std::string_view(outcome.error));
  }
  if (const int write_error = block.flush(); write_error != 0) {
    errors.write_line(std::string(kProgram) + ": cannot write the answers of job " +
                      std::to_string(job.job) + ": " + std::strerror(write_error));
    return 1;
  }
  return outcome.exit_status;
}

}  // namespace freecells
