// The error lines of a case stream (case_stream.hpp).
#include "driver/case_stream.hpp"

#include <charconv>
#include <cstring>

namespace freecells {

namespace {

// The name of a whitespace byte, or null.
const char* whitespace_name(int byte) {
  switch (byte) {
    case ' ':
      return "a space";
    case '\t':
      return "a tab";
    case '\n':
      return "a line feed";
    case '\v':
      return "a vertical tab";
    case '\f':
      return "a form feed";
    case '\r':
      return "a carriage return";
    // Null sends found() on to the hexadecimal form.
    default:
      return nullptr;
  }
}

// Puts the reader's record of its last failure into words, so it must run before another read
// changes that record. The first three statuses explain themselves; not_a_number leaves the switch
// to be described by its offending byte.
std::string found(const IntReader& reader, ReadStatus status) {
  switch (status) {
    case ReadStatus::end_of_input:
      return "end of input (no terminating 0 0 0)";
    case ReadStatus::out_of_range:
      return reader.error_number() + " (outside -2147483648..2147483647)";
    case ReadStatus::input_error:
      return std::string("a read error: ") + std::strerror(reader.error_code());
    case ReadStatus::not_a_number:
    case ReadStatus::ok:
      break;
  }
  const int byte = reader.error_byte();
  // The reader gives -1 when the input stops right after '+' or '-', so there is no byte to show.
  if (byte < 0) return "a sign without digits at the end of input";
  // Printable ASCII without the space, which would be hard to see between quotes.
  if (byte > 0x20 && byte < 0x7f) return std::string("'") + static_cast<char>(byte) + "'";
  // Whitespace is only found after a lone sign: the sign is the fault.
  const char* const space = whitespace_name(byte);
  if (space != nullptr) return std::string("a sign without digits, followed by ") + space;
  char hex[8];
  // to_chars writes no leading zero, so one is added below 16: byte 7 gives "0x07", byte 255
  // "0xff".
  const auto end = std::to_chars(hex, hex + sizeof hex, byte, 16).ptr;
  return "byte 0x" + std::string(byte < 16 ? "0" : "") + std::string(hex, end);
}

}  // namespace

// The number starts one low because read_header() adds one before it reads: with first_case 1, the
// first header is already case 1.
CaseStream::CaseStream(InputSource& input, const StreamNames& names)
    : reader_(input),
      program_(names.program),
      case_number_(names.first_case - 1),
      source_(names.source) {
  // Done in the body, once the names that out_of_memory_room() measures are set.
  failure_.error.reserve(out_of_memory_room());
}

// Returns false so that read() can pass it straight on. The message is complete before failure_ is
// assigned: if building it throws bad_alloc, the reserve is still there for out_of_memory().
bool CaseStream::fail(const char* what, int64_t piece, int64_t pieces, ReadStatus status) {
  const Expected expected{what, piece, pieces};
  // Piece 0 marks a header number, as in "header K"; otherwise "y of position 3 of 5".
  const std::string item = expected.piece == 0 ? std::string("header ") + expected.what
                                               : std::string(expected.what) + " of position " +
                                                     std::to_string(expected.piece) + " of " +
                                                     std::to_string(expected.pieces);
  // The GNU form for a place in an input: SOURCE:LINE:COLUMN, then the byte offset last.
  failure_ = {
      1, program_ + ": " + std::string(source_) + ":" + std::to_string(reader_.error_line()) + ":" +
             std::to_string(reader_.error_column()) + ": case " + std::to_string(case_number_) +
             ": expected " + item + ", found " + found(reader_, status) + " (byte " +
             std::to_string(reader_.error_offset()) + ")"};
  return false;
}

RunOutcome CaseStream::case_failure(int status, std::string_view what) const {
  return {status, program_ + ": case " + std::to_string(case_number_) + ": " + std::string(what)};
}

// Moves failure_ out, reserve included, so it serves for the end of a run.
RunOutcome CaseStream::out_of_memory() {
  reader_.locate_last_number();
  // Built in the reserve of failure_.error: no new memory.
  std::string& text = failure_.error;
  // Growing to the capacity allocates nothing and makes the whole reserve writable through p.
  text.resize(text.capacity());
  char* p = text.data();
  char* const end = text.data() + text.size();
  // A part longer than the room left is cut, so p never passes end.
  const auto put = [&](std::string_view part) {
    p = std::copy_n(part.begin(), std::min(part.size(), static_cast<std::size_t>(end - p)), p);
  };
  const auto put_number = [&](uint64_t n) { p = std::to_chars(p, end, n).ptr; };
  put(program_);
  put(": ");
  put(source_);
  put(":");
  put_number(reader_.error_line());
  put(":");
  put_number(reader_.error_column());
  put(": case ");
  put_number(static_cast<uint64_t>(case_number_));
  put(": out of memory");
  failure_.exit_status = 1;
  // Drops the unwritten tail.
  text.resize(static_cast<std::size_t>(p - text.data()));
  // A copy would need new memory; the move hands over the buffer.
  return std::move(failure_);
}

}  // namespace freecells
