// Reading a stream of cases the way every freecells program reads it: a header W H K, then K
// positions x y, until the header 0 0 0. On bad or missing input the stream ends with one
// error line, under the program's own name, that says where (in the GNU form
// stdin:LINE:COLUMN, the column counted in bytes), in which case, what was expected and what
// was found, with the byte offset last. The programs differ only in what they do with a case:
// the case loop counts it (case_loop.cpp), the records write it as one line (records.cpp),
// the part program counts a part of it (part.cpp), freecells-parallel's plan prices it and
// deals it to a job (parallel/plan.cpp).
//
// Tested: tests/program_test.cpp (every message, through each program), tests/records_test.cpp
// (the records and the part program) and tests/parallel_test.cpp (the plan); fuzz/stream_fuzz.cpp.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "driver/int_reader.hpp"
#include "driver/io.hpp"

namespace freecells {

struct RunOutcome {
  int exit_status;    // 0: the run ended as it should; otherwise why not, in `error`
  std::string error;  // one line without its line feed, empty when exit_status is 0
};

struct CaseHeader {
  int32_t w, h, k;
  bool terminator() const { return w == 0 && h == 0 && k == 0; }
};

enum class HeaderRead { ok, end_of_input, failed };

// How a program's error lines name it, its input ("stdin", or a file read in its place), and
// the input's first case (a piece of a larger stream numbers its cases as the whole does).
struct StreamNames {
  std::string_view program;
  std::string_view source = "stdin";
  int64_t first_case = 1;
};

class CaseStream {
 public:
  // `names` names the program, its input and the input's first case in error lines.
  CaseStream(InputSource& input, const StreamNames& names);

  // Reads the next case's header. end_of_input where the input ended before W (failure()
  // then says so, for callers that need a terminator); failed on anything else that is not
  // three numbers.
  HeaderRead read_header(CaseHeader& header) {
    ++case_number_;
    // W and H of a board up to 9 on a side, the commonest header of a stream of small cases.
    if (reader_.next_short_pair(header.w, header.h)) {
      return read({"K"}, header.k) ? HeaderRead::ok : HeaderRead::failed;
    }
    const ReadStatus status = reader_.next(header.w);
    if (status != ReadStatus::ok) {
      fail("W", 0, 0, status);
      return status == ReadStatus::end_of_input ? HeaderRead::end_of_input : HeaderRead::failed;
    }
    return read({"H"}, header.h) && read({"K"}, header.k) ? HeaderRead::ok : HeaderRead::failed;
  }

  // Reads the current case's k positions and calls mark(x, y) for each, in order, each
  // before the next is read. False, with failure() set, on bad or missing input.
  template <class Mark>
  bool read_positions(int32_t k, Mark&& mark) {
    // Runs of positions inside the buffer go the fast way; the one after each run (at a
    // block's end, or a bad one) is read singly, so that errors name it.
    for (int64_t done = 0; done < k;) {
      done += reader_.next_pairs(k - done, mark);
      if (done == k) break;
      int32_t x, y;
      if (!read({"x", done + 1, k}, x) || !read({"y", done + 1, k}, y)) return false;
      mark(x, y);
      ++done;
    }
    return true;
  }

  // Reads cases until the terminator: for each, begin(header), then mark(x, y) for each
  // position, each before the next is read, then finish(), which returns false, with
  // failure() set, to end the run. Status 0 at the terminator, after which the next reader of
  // a file starts just after its last digit; else failure(), or out_of_memory() where memory
  // ran out in a case (its board's sets, the count's tables).
  template <class Begin, class Mark, class Finish>
  RunOutcome read_cases(Begin&& begin, Mark&& mark, Finish&& finish) {
    return guarded([&]() -> RunOutcome {
      for (;;) {
        CaseHeader header;
        if (read_header(header) != HeaderRead::ok) return failure_;
        if (header.terminator()) {
          give_back_unread();
          return {0, {}};
        }
        begin(header);
        if (!read_positions(header.k, mark) || !finish()) return failure_;
      }
    });
  }

  // The outcome of `read`, which reads this stream and does with its cases what the program
  // does; memory running out in it ends the run as out_of_memory() says. The one place a
  // stream's reader catches it (read_cases reads through it; the part program, which reads
  // its one case by hand, too).
  template <class Read>
  RunOutcome guarded(Read&& read) {
    try {
      return read();
    } catch (const std::bad_alloc&) {
      return out_of_memory();
    }
  }

  // After the terminator: the next reader of a file starts just after its last digit.
  void give_back_unread() { reader_.give_back_unread(); }

  // The offset just after the last number read, from the input's start.
  uint64_t position() const { return reader_.position(); }

  // The current case, from 1.
  int64_t case_number() const { return case_number_; }

  // The outcome of the last failed read: status 1 and its message.
  RunOutcome& failure() { return failure_; }

  // Status `status` and the line "PROGRAM: case N: what" for the current case.
  RunOutcome case_failure(int status, std::string_view what) const;

  // Memory running out in a case: status 1 and "PROGRAM: SOURCE:LINE:COLUMN: case N: out of
  // memory", the place just after the last number read, built without new memory.
  RunOutcome out_of_memory();

  const std::string& program() const { return program_; }

 private:
  // Names the number being read, for error messages.
  struct Expected {
    const char* what;    // "W", "H", "K", "x", "y"
    int64_t piece = 0;   // 1-based position index for x and y
    int64_t pieces = 0;  // K
  };

  bool read(const Expected& expected, int32_t& value) {
    const ReadStatus status = reader_.next(value);
    return status == ReadStatus::ok || fail(expected.what, expected.piece, expected.pieces, status);
  }

  // Takes the names one by one, in registers, so that the common way builds nothing.
  [[gnu::cold, gnu::noinline]] bool fail(const char* what, int64_t piece, int64_t pieces,
                                         ReadStatus status);

  // Room for the out-of-memory message: its words, three numbers of up to 20 digits, and the
  // program's and the source's names.
  std::size_t out_of_memory_room() const { return 96 + program_.size() + source_.size(); }

  IntReader reader_;
  std::string program_;
  int64_t case_number_ = 0;
  RunOutcome failure_{1, {}};
  std::string_view source_;  // the caller's, which outlives the stream
};

// The outcome of `run`, a program's whole work, and the one place a program catches memory
// running out outside a stream's reading (which says where itself: CaseStream::guarded): in
// the reader's buffer before the first case, or in a message. That gives status 1 and no error
// line, which the program reports as "PROGRAM: out of memory" (run_and_report, freecells-job's
// frame).
template <class Run>
RunOutcome outcome_of(Run&& run) {
  try {
    return run();
  } catch (const std::bad_alloc&) {
    return {1, {}};
  }
}

// The whole process around a run: the run's error, if any, written as one line to `errors`,
// and its exit status returned; memory running out outside the stream's reading gives
// "PROGRAM: out of memory" and status 1.
template <class Run>
int run_and_report(std::string_view program, OutputSink& errors, Run&& run) {
  const RunOutcome outcome = outcome_of(run);
  if (!outcome.error.empty()) {
    errors.write_line(outcome.error);
  } else if (outcome.exit_status != 0) {
    // Built on the stack: no memory is to be had.
    constexpr std::string_view kWhat = ": out of memory";
    char line[64];
    const std::size_t name = std::min(program.size(), sizeof line - kWhat.size());
    std::copy_n(program.data(), name, line);
    std::copy(kWhat.begin(), kWhat.end(), line + name);
    errors.write_line({line, name + kWhat.size()});
  }
  return outcome.exit_status;
}

}  // namespace freecells
