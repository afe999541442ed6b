// The frame of one job's answers, both its sides: freecells-job writes it (job.cpp) and
// freecells-parallel's join reads it (parallel/join.cpp). The job's answer lines, then one line
// that closes the frame:
//
//   ANSWER...                        one line a case (a stream job), or the part's value
//   = JOB LINES FINGERPRINT          written only when the job succeeded
//   ! MESSAGE                        in its place when it failed: the job's error line
//
// LINES is the number of answer lines before it, so a frame cut short or mixed with another
// job's is seen. FINGERPRINT is the release and the deal's fingerprint (Board::deal_fingerprint
// in board/board.hpp): parts dealt by another release need not add up, and the join refuses
// them.
//
// Tested: tests/parallel_test.cpp (the join of good and bad frames, and freecells-job's
// frames); tests/parallel_lines.sh in .ci/run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/io.hpp"

namespace freecells {

constexpr char kFrameEnd = '=';
constexpr char kFrameFailure = '!';

// "VERSION-HEX", the same in every build of a release with the same deal.
std::string deal_fingerprint_text();

// The closing line of a job that succeeded, "= JOB LINES FINGERPRINT". Returns 0 or an errno
// value.
int write_frame_end(OutputSink& output, int64_t job, int64_t lines);

// The closing line of a job that failed, "! MESSAGE", written without new memory (the job may
// have run out of it). Returns 0 or an errno value.
int write_frame_failure(OutputSink& output, std::string_view message);

// Every case's answer lies in 1..2^62 + 1: (2^31 - 1)^2 cells at most, plus one.
constexpr int64_t kLargestAnswer = (int64_t{1} << 62) + 1;

// An answer line as freecells writes it: decimal, no leading zero (so no "0" either), in
// 1..kLargestAnswer.
bool is_answer(std::string_view text);

// A part's value as freecells-part writes it: "0", or an optional '-' and digits without a
// leading zero, within 64 bits.
bool read_part_value(std::string_view text, int64_t& value);

// A closing line "= JOB LINES FINGERPRINT" read back (without its line feed), split at single
// spaces; false for any other text. The fingerprint is a view into the line.
struct FrameEnd {
  int64_t job = 0, lines = 0;
  std::string_view fingerprint;
};
bool read_frame_end(std::string_view text, FrameEnd& end);

}  // namespace freecells
