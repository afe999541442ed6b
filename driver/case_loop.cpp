// The case loop of freecells (case_loop.hpp): each case counted on a fresh board.
#include "driver/case_loop.hpp"

#include <cstdint>
#include <cstring>

#include "board/board.hpp"

namespace freecells {

namespace {

class CaseLoop {
 public:
  CaseLoop(InputSource& input, OutputSink& output, const StreamNames& names)
      : stream_(input, names), output_(output) {}

  // Memory running out in a case (its board's sets, or the count's tables) ends the run like
  // bad input (the stream catches it): the results written so far stand, nothing is written
  // for the case.
  RunOutcome run() {
    return stream_.read_cases(
        [this](const CaseHeader& header) {
          board_.reset(header.w, header.h);
          board_.expect(header.k);
        },
        [this](int32_t x, int32_t y) { board_.mark(x, y); },
        [this] { return write_result(board_.result()); });
  }

 private:
  bool write_result(int64_t result) {
    const int error = output_.write_number_line(result);
    return error == 0 || write_failed(error);
  }

  [[gnu::cold, gnu::noinline]] bool write_failed(int error) {
    stream_.failure() = {1, stream_.program() + ": cannot write the result of case " +
                                std::to_string(stream_.case_number()) + ": " +
                                std::strerror(error)};
    return false;
  }

  CaseStream stream_;
  OutputSink& output_;
  Board board_;
};

}  // namespace

RunOutcome run_cases(InputSource& input, OutputSink& output, const StreamNames& names) {
  return CaseLoop(input, output, names).run();
}

int run_process(InputSource& input, OutputSink& output, OutputSink& errors) {
  return run_and_report("freecells", errors, [&] { return run_cases(input, output); });
}

}  // namespace freecells
