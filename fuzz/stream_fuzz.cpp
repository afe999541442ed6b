// Arbitrary bytes through the whole case loop, in memory. Checks that every output line is
// a positive decimal, that the outcome is 0 with no message or 1 with a one-line message,
// and that handing the input over one byte per read changes nothing.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "driver/case_loop.hpp"
#include "driver/io.hpp"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

bool lines_are_positive_decimals(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos || end == 0 || end > 19) return false;
    if (text[0] < '1' || text[0] > '9') return false;
    for (std::size_t i = 1; i < end; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
    }
    text.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  freecells::MemorySource whole(input);
  freecells::StringSink whole_out;
  const freecells::RunOutcome outcome = freecells::run_cases(whole, whole_out);
  require(lines_are_positive_decimals(whole_out.text));
  require(outcome.exit_status == 0 ? outcome.error.empty()
                                   : outcome.exit_status == 1 && !outcome.error.empty() &&
                                         outcome.error.find('\n') == std::string::npos);

  freecells::MemorySource bytewise(input, 1);
  freecells::StringSink bytewise_out;
  const freecells::RunOutcome again = freecells::run_cases(bytewise, bytewise_out);
  require(again.exit_status == outcome.exit_status && again.error == outcome.error);
  require(bytewise_out.text == whole_out.text);
  return 0;
}
