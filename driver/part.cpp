// freecells-part (part.hpp).
#include "driver/part.hpp"

#include <string>

#include "driver/arguments.hpp"

namespace freecells {

namespace {

constexpr std::string_view kProgram = "freecells-part";

RunOutcome misuse(std::string_view what) {
  return {2, std::string(kProgram) + ": " + std::string(what)};
}

constexpr std::string_view kUsage =
    "usage: freecells-part I N, to count part I of N (0 <= I < N) of the case on standard input";

}  // namespace

int run_part_process(std::span<const std::string_view> arguments, InputSource& input,
                     OutputSink& output, OutputSink& errors) {
  return run_and_report(kProgram, errors, [&]() -> RunOutcome {
    // The count is checked before either argument is indexed.
    if (arguments.size() != 2) return misuse(kUsage);
    int64_t part = 0, parts = 0;
    const ArgumentRead part_read = read_integer_argument(arguments[0], part);
    const ArgumentRead parts_read = read_integer_argument(arguments[1], parts);
    // Text that is no integer in either place gets the usage line, ahead of the range checks,
    // whose lines quote a number.
    if (part_read == ArgumentRead::not_a_number || parts_read == ArgumentRead::not_a_number) {
      return misuse(kUsage);
    }
    if (parts_read == ArgumentRead::out_of_range || parts < 1) {
      return misuse("N is " + std::string(arguments[1]) +
                    "; it must lie in 1..9223372036854775807");
    }
    if (part_read == ArgumentRead::out_of_range || part < 0 || part >= parts) {
      return misuse("I is " + std::string(arguments[0]) + "; for N = " + std::to_string(parts) +
                    " it must lie in 0.." + std::to_string(parts - 1));
    }
    return write_part(input, output, part, parts);
  });
}

}  // namespace freecells
