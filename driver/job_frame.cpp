// The frame of a job's answers, written and read (job_frame.hpp).
#include "driver/job_frame.hpp"

#include <charconv>

#include "board/board.hpp"

#ifndef FREECELLS_VERSION
#error "FREECELLS_VERSION names the release"
#endif

namespace freecells {

namespace {

// Writes the line that closes a job's frame and checks the texts a reader of frames meets:
// answers, part values and closing lines. The checks insist on plain digits before std::from_chars
// converts them, because it stops quietly at the first character that does not fit and would
// accept "12x" as 12.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool is_answer(std::string_view text) {
  uint64_t value = 0;
  // Ruling out a leading '0' also rules out zero itself. Digits past 64 bits fail in from_chars,
  // and the rest are held to kLargestAnswer.
  return all_digits(text) && text[0] != '0' &&
         std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc() &&
         value <= static_cast<uint64_t>(kLargestAnswer);
}

bool read_part_value(std::string_view text, int64_t& value) {
  const std::string_view digits = text.substr(!text.empty() && text[0] == '-');
  // "-0" and "007" fail on their leading zero, "-" for want of digits; only "0" itself may start
  // with one.
  return all_digits(digits) && (digits[0] != '0' || text == "0") &&
         std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
}

std::string deal_fingerprint_text() {
  // A 64-bit value takes at most 16 hex digits. to_chars adds no terminating null, so the text is
  // bounded by `end`.
  char hex[17];
  const auto end = std::to_chars(hex, hex + sizeof hex, Board::deal_fingerprint(), 16).ptr;
  return std::string(FREECELLS_VERSION) + "-" + std::string(hex, end);
}

int write_frame_end(OutputSink& output, int64_t job, int64_t lines) {
  return output.write(std::string(1, kFrameEnd) + " " + std::to_string(job) + " " +
                      std::to_string(lines) + " " + deal_fingerprint_text() + "\n");
}

int write_frame_failure(OutputSink& output, std::string_view message) {
  const char start[] = {kFrameFailure, ' '};
  int error = output.write(std::string_view(start, sizeof start));
  if (error == 0) error = output.write(message);
  return error != 0 ? error : output.write("\n");
}

bool read_frame_end(std::string_view text, FrameEnd& end) {
  const auto field = [&text]() {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    // Drops the word and one space, so two spaces in a row yield an empty word, which number()
    // refuses.
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    return word;
  };
  const auto number = [](std::string_view word, int64_t& value) {
    return all_digits(word) &&
           std::from_chars(word.data(), word.data() + word.size(), value).ec == std::errc();
  };
  if (field() != std::string_view(&kFrameEnd, 1)) return false;
  if (!number(field(), end.job) || !number(field(), end.lines)) return false;
  end.fingerprint = field();
  // Text left after the fourth field means a fifth one, so the line is refused. On false, `end`
  // may already be partly filled.
  return !end.fingerprint.empty() && text.empty();
}

}  // namespace freecells
