// The frame of one job's answers, as freecells-job writes it and freecells-parallel's join
// reads it: the job's answer lines, then one line that closes the frame.
//
//   ANSWER...                        one line a case (a stream job), or the part's value
//   = JOB LINES FINGERPRINT          written only when the job succeeded
//   ! MESSAGE                        in its place when it failed: the job's error line
//
// LINES is the number of answer lines before it, so a frame cut short or mixed with another
// job's is seen. FINGERPRINT is the release and deal_fingerprint() (board/count/parts.hpp):
// parts dealt by another release need not add up, and the join refuses them.
#pragma once

#include <cstdint>
#include <string>

namespace freecells {

constexpr char kFrameEnd = '=';
constexpr char kFrameFailure = '!';

// "VERSION-HEX", the same in every build of a release with the same deal.
std::string deal_fingerprint_text();

}  // namespace freecells
