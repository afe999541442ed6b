// Command-line numbers of the companion programs: a whole argument as a decimal integer, an
// optional sign ('+' or '-', one) and one or more digits, nothing else.
#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>

namespace freecells {

enum class ArgumentRead { ok, not_a_number, out_of_range };

inline ArgumentRead read_integer_argument(std::string_view text, int64_t& value) {
  // from_chars takes a '-' but no '+': a '+' is skipped here, and must be followed by a digit.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (text.empty() || text[0] < '0' || text[0] > '9') return ArgumentRead::not_a_number;
  }
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // A number too large still takes all its digits: out of range only if nothing follows them.
  if (text.empty() || stop != end) return ArgumentRead::not_a_number;
  return error == std::errc::result_out_of_range ? ArgumentRead::out_of_range
         : error == std::errc()                  ? ArgumentRead::ok
                                                 : ArgumentRead::not_a_number;
}

}  // namespace freecells
