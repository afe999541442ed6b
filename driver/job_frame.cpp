// The deal's fingerprint as text (job_frame.hpp).
#include "driver/job_frame.hpp"

#include <charconv>

#include "board/count/parts.hpp"

#ifndef FREECELLS_VERSION
#error "FREECELLS_VERSION names the release"
#endif

namespace freecells {

std::string deal_fingerprint_text() {
  char hex[17];
  const auto end = std::to_chars(hex, hex + sizeof hex, deal_fingerprint(), 16).ptr;
  return std::string(FREECELLS_VERSION) + "-" + std::string(hex, end);
}

}  // namespace freecells
