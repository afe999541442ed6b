// freecells-job (job.hpp).
#include "driver/job.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "driver/arguments.hpp"
#include "driver/case_loop.hpp"
#include "driver/heap_warmup.hpp"
#include "driver/job_frame.hpp"
#include "driver/part.hpp"

namespace freecells {

namespace {

constexpr std::string_view kProgram = "freecells-job";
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
  const std::string path(job.file);
  const int fd = job.file == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const int open_error = errno;  // before anything else can set it
  BlockSink block(output);       // its block is reserved: the closing line needs no new memory
  RunOutcome outcome;
  try {
    if (fd < 0) {
      outcome = {
          1, std::string(kProgram) + ": cannot open " + path + ": " + std::strerror(open_error)};
    } else if (job.range) {
      RangeSource input(fd, static_cast<uint64_t>(job.offset), static_cast<uint64_t>(job.length));
      outcome = count(job, input, block);
    } else {
      FdSource input(fd);
      outcome = count(job, input, block);
    }
  } catch (const std::bad_alloc&) {  // the reader's buffer, or a message
    outcome.exit_status = 1;
  }
  const std::string_view error =
      outcome.error.empty() ? "freecells-job: out of memory" : std::string_view(outcome.error);
  if (outcome.exit_status == 0) {
    block.write(std::string(1, kFrameEnd) + " " + std::to_string(job.job) + " " +
                std::to_string(block.lines()) + " " + deal_fingerprint_text() + "\n");
  } else {
    // A part's misuse (a second case, no case) is bad input here: a plan made the file.
    outcome.exit_status = 1;
    block.write(std::string_view(&kFrameFailure, 1));
    block.write(" ");
    block.write(error);
    block.write("\n");
  }
  if (const int write_error = block.flush(); write_error != 0) {
    errors.write_line(std::string(kProgram) + ": cannot write the answers of job " +
                      std::to_string(job.job) + ": " + std::strerror(write_error));
    return 1;
  }
  return outcome.exit_status;
}

}  // namespace freecells
