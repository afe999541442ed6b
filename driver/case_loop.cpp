#include "driver/case_loop.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <new>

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
    default:
      return nullptr;
  }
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
  // Whitespace is only found after a lone sign: the sign is the fault.
  const char* const space = whitespace_name(byte);
  if (space != nullptr) return std::string("a sign without digits, followed by ") + space;
  char hex[8];
  const auto end = std::to_chars(hex, hex + sizeof hex, byte, 16).ptr;
  return "byte 0x" + std::string(byte < 16 ? "0" : "") + std::string(hex, end);
}

class CaseLoop {
 public:
  CaseLoop(InputSource& input, OutputSink& output) : reader_(input), output_(output) {
    failure_.error.reserve(kOutOfMemoryRoom);
  }

  // Memory running out in a case (its board's sets, or the count's tables) ends the run like
  // bad input: the results written so far stand, nothing is written for the case.
  RunOutcome run() {
    try {
      return run_until_end();
    } catch (const std::bad_alloc&) {
      return out_of_memory();
    }
  }

 private:
  RunOutcome run_until_end() {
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

  // The message for memory running out, written into storage set aside up front, since no
  // new memory may be had; its place is just after the last number read for the case.
  [[gnu::cold, gnu::noinline]] RunOutcome out_of_memory() {
    reader_.locate_last_number();
    char text[kOutOfMemoryRoom];
    char* p = text;
    const auto put = [&](std::string_view part) { p = std::copy(part.begin(), part.end(), p); };
    const auto put_number = [&](uint64_t n) { p = std::to_chars(p, text + sizeof text, n).ptr; };
    put("freecells: stdin:");
    put_number(reader_.error_line());
    put(":");
    put_number(reader_.error_column());
    put(": case ");
    put_number(static_cast<uint64_t>(case_number_));
    put(": out of memory");
    failure_.exit_status = 1;
    failure_.error.assign(text, static_cast<std::size_t>(p - text));  // within the reserve
    return std::move(failure_);
  }

  // Room for the out-of-memory message: its words and three numbers of up to 20 digits.
  static constexpr std::size_t kOutOfMemoryRoom = 128;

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

int run_process(InputSource& input, OutputSink& output, OutputSink& errors) {
  try {
    const RunOutcome outcome = run_cases(input, output);
    if (!outcome.error.empty()) errors.write_line(outcome.error);
    return outcome.exit_status;
  } catch (const std::bad_alloc&) {
    errors.write_line("freecells: out of memory");
    return 1;
  }
}

}  // namespace freecells
