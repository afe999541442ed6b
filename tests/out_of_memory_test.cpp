// Memory running out, at every allocation the program makes: the global allocation functions
// of this test program fail on request, and a stream of cases (or one counting plan) is run
// again for n = 1, 2, ... until it makes fewer than n requests, in two modes: only the n-th
// request fails, or every request from the n-th on.
//
// The case loop must end with status 1 and the one out-of-memory line, having written exactly
// the results of the cases before the one named; a forced counting plan must either count
// right or throw std::bad_alloc, leaving nothing behind (AddressSanitizer checks leaks).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <sstream>
#include <string>

#include "driver/case_loop.hpp"
#include "driver/io.hpp"
#include "tests/board_cases.hpp"

namespace {

struct FailingAllocations {
  bool armed = false;
  bool every_one_after = false;  // fail every request from fail_at on, not only that one
  int64_t fail_at = 0;
  int64_t requests = 0;
} g_alloc;

void* allocate(std::size_t size, std::size_t alignment) {
  if (g_alloc.armed) {
    const int64_t n = ++g_alloc.requests;
    if (n == g_alloc.fail_at || (g_alloc.every_one_after && n > g_alloc.fail_at)) {
      throw std::bad_alloc();
    }
  }
  if (size == 0) size = 1;
  void* p = alignment <= alignof(std::max_align_t)
                ? std::malloc(size)
                : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size, 0); }
void* operator new[](std::size_t size) { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) {
  return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace freecells::testing {
namespace {

// Armed for the life of the object: requests counted from 1, the chosen ones failing.
class AllocationFailures {
 public:
  AllocationFailures(int64_t fail_at, bool every_one_after) {
    g_alloc = {true, every_one_after, fail_at, 0};
  }
  ~AllocationFailures() { g_alloc.armed = false; }
  int64_t requests() const { return g_alloc.requests; }
};

// Output into storage of its own, so that writing needs no memory.
class FixedSink final : public OutputSink {
 public:
  int write(std::string_view bytes) override {
    if (bytes.size() > sizeof text_ - size_) return ENOSPC;
    std::memcpy(text_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    return 0;
  }
  std::string text() const { return {text_, size_}; }

 private:
  char text_[1 << 16];
  std::size_t size_ = 0;
};

// Cases that build every structure the board has: the one-word board, bitsets, hash sets
// that grow and turn into bitsets, the row sweep's windows, the walks' tables, the merges.
std::string every_structure_stream() {
  std::mt19937 rng(18);
  const auto pick = [&](int32_t n) { return std::uniform_int_distribution<int32_t>(1, n)(rng); };
  std::ostringstream s;
  const struct {
    int32_t w, h, k;
  } shapes[] = {{3, 3, 1},
                {100, 100, 60},
                {70000, 70000, 1500},
                {10000, 2147483647, 300},
                {2147483647, 1000, 300},
                {100000, 10000000, 300},
                {2147483647, 2147483647, 400}};
  for (const auto& [w, h, k] : shapes) {
    s << w << ' ' << h << ' ' << k << '\n';
    for (int32_t j = 0; j < k; ++j) s << pick(w) << ' ' << pick(h) << '\n';
  }
  s << "0 0 0\n";
  return s.str();
}

// The case N of "freecells: stdin:LINE:COLUMN: case N: out of memory\n", or 0 for any other
// text.
std::size_t case_out_of_memory(const std::string& err) {
  unsigned long line, column, case_number;
  char tail[32];
  if (std::sscanf(err.c_str(), "freecells: stdin:%lu:%lu: case %lu: %31[^\n]", &line, &column,
                  &case_number, tail) != 4) {
    return 0;
  }
  const std::string again = "freecells: stdin:" + std::to_string(line) + ":" +
                            std::to_string(column) + ": case " + std::to_string(case_number) +
                            ": out of memory\n";
  return err == again && line > 0 && column > 0 ? case_number : 0;
}

struct ProcessRun {
  int status;
  std::string out;
  std::string err;
  int64_t requests;
};

ProcessRun run_process_failing(const std::string& input, int64_t fail_at, bool every_one_after) {
  MemorySource source(input);
  // The sinks are large: on the heap, before the failures are armed.
  auto out = std::make_unique<FixedSink>(), err = std::make_unique<FixedSink>();
  int status;
  int64_t requests;
  {
    AllocationFailures failures(fail_at, every_one_after);
    status = run_process(source, *out, *err);
    requests = failures.requests();
  }
  return {status, out->text(), err->text(), requests};
}

TEST(OutOfMemory, EveryAllocationOfTheCaseLoopFailsCleanly) {
  const std::string input = every_structure_stream();
  const ProcessRun complete = run_process_failing(input, 0, false);
  ASSERT_EQ(complete.status, 0);
  ASSERT_EQ(complete.err, "");
  std::vector<std::string> lines;
  for (std::istringstream in(complete.out); std::getline(in, lines.emplace_back());) {
  }
  lines.pop_back();
  ASSERT_EQ(lines.size(), 7u);

  for (const bool every_one_after : {false, true}) {
    int64_t fail_at = 1;
    for (;; ++fail_at) {
      const ProcessRun run = run_process_failing(input, fail_at, every_one_after);
      if (run.requests < fail_at) break;  // no request failed: the run is complete
      SCOPED_TRACE("request " + std::to_string(fail_at) + " fails" +
                   (every_one_after ? ", and every one after it" : ""));
      if (run.status == 0) {  // a failure absorbed by a way that needs no more memory
        EXPECT_EQ(run.out, complete.out);
        EXPECT_EQ(run.err, "");
      } else if (const std::size_t failed_case = case_out_of_memory(run.err)) {
        EXPECT_EQ(run.status, 1);
        std::string written;
        ASSERT_LE(failed_case, lines.size());
        for (std::size_t i = 0; i + 1 < failed_case; ++i) written += lines[i] + "\n";
        EXPECT_EQ(run.out, written);
      } else {
        EXPECT_EQ(run.err, "freecells: out of memory\n");  // before the first case
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
      }
    }
    EXPECT_GT(fail_at, 20);  // the stream does allocate
  }
}

TEST(OutOfMemory, EveryAllocationOfEveryCountingPlanFailsCleanly) {
  std::mt19937 rng(1818);
  std::vector<BoardCase> cases;
  for (const auto& [w, h] :
       {std::pair{2147483647, 2147483647}, {10000, 2147483647}, {2147483647, 1000}, {2000, 2000}}) {
    BoardCase c{w, h, {}};
    for (int j = 0; j < 300; ++j) {
      c.positions.emplace_back(std::uniform_int_distribution<int32_t>(1, w)(rng),
                               std::uniform_int_distribution<int32_t>(1, h)(rng));
    }
    cases.push_back(std::move(c));
  }
  for (const BoardCase& c : cases) {
    for (const NamedPlan& plan : every_plan()) {
      if (!affordable(plan, c)) continue;
      const std::optional<int64_t> expected = PlanRunner().result(c, plan);
      if (!expected) continue;  // the tables rule the plan out on this board
      for (const bool every_one_after : {false, true}) {
        for (int64_t fail_at = 1;; ++fail_at) {
          auto runner = std::make_unique<PlanRunner>();
          int64_t requests;
          bool threw = false;
          std::optional<int64_t> result;
          {
            AllocationFailures failures(fail_at, every_one_after);
            try {
              result = runner->result(c, plan);
            } catch (const std::bad_alloc&) {
              threw = true;
            }
            requests = failures.requests();
          }
          if (!threw) {
            EXPECT_EQ(result, expected) << plan.name << " on " << c.width << " x " << c.height;
          }
          if (requests < fail_at) break;
        }
      }
    }
  }
}

}  // namespace
}  // namespace freecells::testing
