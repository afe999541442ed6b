#include "driver/case_loop.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "board/board.hpp"
#include "driver/int_reader.hpp"

namespace freecells {

namespace {

// Names the number being read, for error messages.
struct Expected {
  const char* what;    // "W", "H", "K", "x", "y"
  int64_t piece = 0;   // 1-based position index for x and y
  int64_t pieces = 0;  // K
};

std::string describe(const Expected& e) {
  if (e.piece == 0) return std::string("header ") + e.what;
  return std::string(e.what) + " of position " + std::to_string(e.piece) + " of " +
         std::to_string(e.pieces);
}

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
  if (byte < 0) return "a sign without digits at the end of input";
  if (byte > 0x20 && byte < 0x7f) return std::string("'") + static_cast<char>(byte) + "'";
  // Whitespace is only found after a lone sign.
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
    default:
      break;
  }
  char hex[8];
  const auto end = std::to_chars(hex, hex + sizeof hex, byte, 16).ptr;
  return "byte 0x" + std::string(byte < 16 ? "0" : "") + std::string(hex, end);
}

class CaseLoop {
 public:
  CaseLoop(InputSource& input, OutputSink& output) : reader_(input), output_(output) {}

  RunOutcome run() {
    for (case_number_ = 1;; ++case_number_) {
      int32_t w, h, k;
      if (!read({"W"}, w) || !read({"H"}, h) || !read({"K"}, k)) return failure_;
      if (w == 0 && h == 0 && k == 0) {
        reader_.give_back_unread();  // the next reader of a file starts after the 0 0 0
        return {0, {}};
      }
      board_.reset(w, h);
      // Runs of positions inside the buffer go the fast way; the one after each run (at a
      // block's end, or a bad one) is read singly, so that errors name it.
      for (int64_t done = 0; done < k;) {
        done += reader_.next_pairs(k - done, [this](int32_t x, int32_t y) { board_.mark(x, y); });
        if (done == k) break;
        int32_t x, y;
        if (!read({"x", done + 1, k}, x) || !read({"y", done + 1, k}, y)) return failure_;
        board_.mark(x, y);
        ++done;
      }
      if (!write_result(board_.result())) return failure_;
    }
  }

 private:
  bool read(const Expected& expected, int32_t& value) {
    const ReadStatus status = reader_.next(value);
    return status == ReadStatus::ok || fail(expected, status);
  }

  [[gnu::cold, gnu::noinline]] bool fail(const Expected& expected, ReadStatus status) {
    // The GNU form for a place in an input: stdin:LINE:COLUMN, then the byte offset last.
    failure_ = {1, "freecells: stdin:" + std::to_string(reader_.error_line()) + ":" +
                       std::to_string(reader_.error_column()) + ": case " +
                       std::to_string(case_number_) + ": expected " + describe(expected) +
                       ", found " + found(reader_, status) + " (byte " +
                       std::to_string(reader_.error_offset()) + ")"};
    return false;
  }

  bool write_result(int64_t result) {
    char line[24];
    char* end = std::to_chars(line, line + sizeof line - 1, result).ptr;
    *end++ = '\n';
    const int error = output_.write({line, static_cast<std::size_t>(end - line)});
    if (error == 0) return true;
    failure_ = {1, "freecells: cannot write the result of case " + std::to_string(case_number_) +
                       ": " + std::strerror(error)};
    return false;
  }

  IntReader reader_;
  OutputSink& output_;
  Board board_;
  int64_t case_number_ = 0;
  RunOutcome failure_{1, {}};
};

}  // namespace

RunOutcome run_cases(InputSource& input, OutputSink& output) {
  return CaseLoop(input, output).run();
}

}  // namespace freecells
