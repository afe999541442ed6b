// freecells-part (part.hpp).
#include "driver/part.hpp"

#include <charconv>
#include <cstring>
#include <new>
#include <string>

#include "board/board.hpp"
#include "driver/arguments.hpp"
#include "driver/heap_warmup.hpp"

namespace freecells {

namespace {

constexpr std::string_view kProgram = "freecells-part";

RunOutcome misuse(std::string_view what) {
  return {2, std::string(kProgram) + ": " + std::string(what)};
}

constexpr std::string_view kUsage =
    "usage: freecells-part I N, to count part I of N (0 <= I < N) of the case on standard input";

RunOutcome read_and_count(CaseStream& stream, OutputSink& output, int64_t part, int64_t parts) {
  CaseHeader header;
  switch (stream.read_header(header)) {
    case HeaderRead::end_of_input:
      return {2, stream.program() + ": no case: the input ends before one"};
    case HeaderRead::failed:
      return stream.failure();
    case HeaderRead::ok:
      break;
  }
  if (header.terminator()) {
    return {2, stream.program() + ": no case: the input starts with the terminator 0 0 0"};
  }
  populate_heap(setup_bytes(header.k));
  Board board;
  board.reset(header.w, header.h);
  board.expect(header.k);
  if (!stream.read_positions(header.k, [&](int32_t x, int32_t y) { board.mark(x, y); })) {
    return stream.failure();
  }
  // The case ends the input, or the terminator does.
  CaseHeader next;
  switch (stream.read_header(next)) {
    case HeaderRead::end_of_input:
      break;
    case HeaderRead::failed:
      return stream.failure();
    case HeaderRead::ok:
      if (!next.terminator()) {
        return stream.case_failure(2,
                                   "a second case; freecells-part counts one case, followed "
                                   "by 0 0 0 or by the end of input");
      }
      stream.give_back_unread();
      break;
  }
  if (const int error = output.write_number_line(board.result_part(part, parts)); error != 0) {
    return {1, stream.program() + ": cannot write the part: " + std::strerror(error)};
  }
  return {0, {}};
}

}  // namespace

RunOutcome write_part(InputSource& input, OutputSink& output, int64_t part, int64_t parts,
                      const StreamNames& names) {
  CaseStream stream(input, names);
  try {
    return read_and_count(stream, output, part, parts);
  } catch (const std::bad_alloc&) {
    return stream.out_of_memory();
  }
}

int run_part_process(std::span<const std::string_view> arguments, InputSource& input,
                     OutputSink& output, OutputSink& errors) {
  return run_and_report(kProgram, errors, [&]() -> RunOutcome {
    if (arguments.size() != 2) return misuse(kUsage);
    int64_t part = 0, parts = 0;
    const ArgumentRead part_read = read_integer_argument(arguments[0], part);
    const ArgumentRead parts_read = read_integer_argument(arguments[1], parts);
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
