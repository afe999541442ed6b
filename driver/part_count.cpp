// One part of one case from a case stream (part_count.hpp).
#include "driver/part_count.hpp"

#include <cstring>
#include <string>

#include "board/board.hpp"
#include "driver/heap_warmup.hpp"

namespace freecells {

namespace {

// Nothing goes to `output` until the input after the case has been checked, so an input refused
// for a second case leaves no number that could be added to the other parts.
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
  // Positions go straight onto the board as they are read, so the board must have its size and
  // expected count from the header by now.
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
      // Any header but 0 0 0 is a second case, refused on its header alone, before its positions
      // are read.
      if (!next.terminator()) {
        return stream.case_failure(2,
                                   "a second case; freecells-part counts one case, followed "
                                   "by 0 0 0 or by the end of input");
      }
      stream.give_back_unread();
      break;
  }
  // The write returns 0 or an errno value, which strerror turns into the line's reason.
  if (const int error = output.write_number_line(board.result_part(part, parts)); error != 0) {
    return {1, stream.program() + ": cannot write the part: " + std::strerror(error)};
  }
  return {0, {}};
}

}  // namespace

RunOutcome write_part(InputSource& input, OutputSink& output, int64_t part, int64_t parts,
                      const StreamNames& names) {
  CaseStream stream(input, names);
  // The stream lives outside the guarded call, so it outlasts the counting that uses it by
  // reference.
  return stream.guarded([&] { return read_and_count(stream, output, part, parts); });
}

}  // namespace freecells
