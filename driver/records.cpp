// freecells-records (records.hpp).
#include "driver/records.hpp"

#include <sys/mman.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace freecells {

namespace {

constexpr std::string_view kProgram = "freecells-records";

// Bytes that grow by doubling, not cleared. A case's record is held whole until the case is
// complete, so a case of millions of pieces makes a block of tens of MB: one of 2 MiB or more
// is asked for in huge pages, as where a page fault is dear (in a virtual machine) its first
// touch would cost more than writing the record.
class GrowingText {
 public:
  explicit GrowingText(std::size_t size) { grow(size, 0); }
  char* data() { return bytes_.get(); }
  std::size_t size() const { return size_; }
  // At least `size` bytes, the first `keep` kept.
  void grow(std::size_t size, std::size_t keep) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    const bool huge = size >= kHugePage;
    if (huge) size = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* bytes = huge ? std::aligned_alloc(kHugePage, size) : std::malloc(size);
    if (bytes == nullptr) throw std::bad_alloc();
    if (huge) madvise(bytes, size, MADV_HUGEPAGE);  // a hint: without it, small pages
    if (keep > 0) std::memcpy(bytes, bytes_.get(), keep);
    bytes_.reset(static_cast<char*>(bytes));
    size_ = size;
  }

 private:
  struct Free {
    void operator()(char* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<char, Free> bytes_;
  std::size_t size_ = 0;
};

// The records: complete ones waiting to be written, then the current case's.
class RecordBuffer {
 public:
  explicit RecordBuffer(OutputSink& output) : output_(output), text_(kBlock) {}

  // Starts a case's record: "W H K". A number takes at most 11 bytes ("-2147483648").
  void header(const CaseHeader& header) {
    room(36);
    char* p = text_.data() + used_;
    p = std::to_chars(p, p + 11, header.w).ptr;
    *p++ = ' ';
    p = std::to_chars(p, p + 11, header.h).ptr;
    *p++ = ' ';
    used_ = static_cast<std::size_t>(std::to_chars(p, p + 11, header.k).ptr - text_.data());
  }
  // " x y"
  void position(int32_t x, int32_t y) {
    room(24);
    char* p = text_.data() + used_;
    *p++ = ' ';
    p = std::to_chars(p, p + 11, x).ptr;
    *p++ = ' ';
    used_ = static_cast<std::size_t>(std::to_chars(p, p + 11, y).ptr - text_.data());
  }
  // Ends the current case's record: it is complete, and will be written.
  void end_case() {
    room(1);
    text_.data()[used_++] = '\n';
    complete_ = used_;
  }
  // Drops what is written of an incomplete case.
  void drop_incomplete() { used_ = complete_; }

  // Writes the complete records; 0 or an errno value, kept for error().
  int flush() {
    if (complete_ == 0 || error_ != 0) return error_;
    error_ = output_.write({text_.data(), complete_});
    std::memmove(text_.data(), text_.data() + complete_, used_ - complete_);
    used_ -= complete_;
    complete_ = 0;
    return error_;
  }
  int error() const { return error_; }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 16;

  void room(std::size_t bytes) {
    if (used_ + bytes > text_.size()) text_.grow(2 * text_.size() + bytes, used_);
  }

  OutputSink& output_;
  GrowingText text_;
  std::size_t used_ = 0;      // bytes of text_ in use
  std::size_t complete_ = 0;  // of those, the complete records
  int error_ = 0;
};

// The input, with the complete records written each time the reader asks for more: then the
// program would wait anyway, and a case fed through a pipe gets its record. After a failed
// write the input reads as ended, and the run reports the write.
class FlushingSource final : public InputSource {
 public:
  FlushingSource(InputSource& input, RecordBuffer& records) : input_(input), records_(records) {}
  std::ptrdiff_t read(std::span<char> buffer) override {
    if (records_.flush() != 0) return 0;
    return input_.read(buffer);
  }
  void give_back(std::size_t count) override { input_.give_back(count); }

 private:
  InputSource& input_;
  RecordBuffer& records_;
};

class RecordLoop {
 public:
  RecordLoop(InputSource& input, OutputSink& output)
      : records_(output), source_(input, records_), stream_(source_, {kProgram}) {}

  RunOutcome run() {
    RunOutcome outcome =
        stream_.read_cases([this](const CaseHeader& header) { records_.header(header); },
                           [this](int32_t x, int32_t y) { records_.position(x, y); },
                           [this] {
                             records_.end_case();
                             return true;
                           });
    records_.drop_incomplete();
    if (records_.flush() != 0) {
      return {1, std::string(kProgram) +
                     ": cannot write the records: " + std::strerror(records_.error())};
    }
    return outcome;
  }

 private:
  RecordBuffer records_;
  FlushingSource source_;
  CaseStream stream_;
};

}  // namespace

RunOutcome write_records(InputSource& input, OutputSink& output) {
  return RecordLoop(input, output).run();
}

int run_records_process(InputSource& input, OutputSink& output, OutputSink& errors) {
  return run_and_report(kProgram, errors, [&] { return write_records(input, output); });
}

}  // namespace freecells
