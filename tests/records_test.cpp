// The companions of freecells: freecells-records (a case stream as one line a case) and
// freecells-part (part I of N of one case). Both read a stream as freecells does, so every
// row of the case-stream table must give their versions of freecells' answers: the records
// of its complete cases, which freecells answers alike, and its error line under their names.
#include "driver/records.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "driver/case_loop.hpp"
#include "driver/part.hpp"
#include "tests/case_stream_rows.hpp"

namespace freecells {
namespace {

struct Outcome {
  std::string out, err;
  int status;
};

Outcome records(const std::string& input, std::size_t chunk = SIZE_MAX) {
  MemorySource source(input, chunk);
  StringSink out, err;
  const int status = run_records_process(source, out, err);
  return {out.text, err.text, status};
}

Outcome freecells(const std::string& input) {
  MemorySource source(input);
  StringSink out, err;
  const int status = run_process(source, out, err);
  return {out.text, err.text, status};
}

Outcome part(std::vector<std::string_view> arguments, const std::string& input) {
  MemorySource source(input);
  StringSink out, err;
  const int status = run_part_process(arguments, source, out, err);
  return {out.text, err.text, status};
}

// freecells' error line under another program's name.
std::string renamed(const std::string& error, const std::string& program) {
  return error.empty() ? error : program + error.substr(error.find(':'));
}

TEST(Records, EveryStreamGivesTheRecordsOfItsCompleteCasesAndFreecellsError) {
  for (const testing::ExpectedRun& row : testing::case_stream_rows()) {
    for (const std::size_t chunk : {SIZE_MAX, std::size_t{1}, std::size_t{7}}) {
      const Outcome run = records(row.input, chunk);
      EXPECT_EQ(run.status, row.status) << row.name;
      EXPECT_EQ(run.err, renamed(row.err, "freecells-records")) << row.name;
      // One line a case, and freecells answers the records as it answers the stream.
      EXPECT_EQ(freecells(run.out + "0 0 0\n").out, row.out) << row.name << "\n" << run.out;
    }
  }
}

TEST(Records, OneLineACaseInCanonicalDecimal) {
  const struct {
    const char* name;
    std::string input, records;
  } rows[] = {
      {"header alone where K <= 0", "3 3 0\n5 5 -7 0 0 0", "3 3 0\n5 5 -7\n"},
      {"a case over many lines", "4\n4\n2\n1\n1\n\t4 4 0 0 0", "4 4 2 1 1 4 4\n"},
      {"several cases on one line", "2 2 1 1 1 3 3 1 2 2 0 0 0", "2 2 1 1 1\n3 3 1 2 2\n"},
      {"signs and leading zeros", "+03 -0 1 007 -2147483648 0 0 0", "3 0 1 7 -2147483648\n"},
      {"the largest numbers", "2147483647 2147483647 1 2147483647 -2147483648 0 0 0",
       "2147483647 2147483647 1 2147483647 -2147483648\n"},
      {"nothing after the terminator", "1 1 0 0 0 0 9 9 9", "1 1 0\n"},
  };
  for (const auto& row : rows) {
    const Outcome run = records(row.input, 3);
    EXPECT_EQ(run.out, row.records) << row.name;
    EXPECT_EQ(run.status, 0) << row.name;
  }
}

// A stream larger than the records' blocks: many small cases, and one case of a million
// pieces, come out whole and in order.
TEST(Records, LongStreamsComeOutWhole) {
  std::string input, expected;
  for (int c = 0; c < 20000; ++c) {
    const std::string text = std::to_string(c % 9 + 1) + " 7 2 1 " + std::to_string(c % 7 + 1);
    input += text + "\n3 3\n";
    expected += text + " 3 3\n";
  }
  std::string big = "1000 1000 1000000";
  for (int j = 0; j < 1000000; ++j) big += " " + std::to_string(j % 1000 + 1) + " 5";
  input += big + "\n0 0 0\n";
  expected += big + "\n";
  const Outcome run = records(input);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out == expected) << "the records differ";
}

class FailingSink final : public OutputSink {
 public:
  int write(std::string_view) override { return ENOSPC; }
};

TEST(Records, AFailedWriteIsReported) {
  MemorySource source("3 3 0\n0 0 0\n");
  FailingSink out;
  StringSink err;
  EXPECT_EQ(run_records_process(source, out, err), 1);
  EXPECT_EQ(err.text, "freecells-records: cannot write the records: No space left on device\n");
}

// Every part of each example case, for several N, adds up to freecells' line; misuse and bad
// input end with one line on standard error.
TEST(Part, PartsOfEachExampleAddUpToItsLine) {
  const char* cases[] = {"3 3 1 2 2",
                         "8 8 2 1 1 8 8",
                         "1 5 1 1 3",
                         "0 4 0",
                         "-3 -4 1 -1 -1",
                         "2147483647 2147483647 2 1 1 5 5",
                         "1000 1000 3 1 1 500 2 3 999"};
  for (const char* text : cases) {
    const std::string line = freecells(std::string(text) + " 0 0 0").out;
    for (const int parts : {1, 2, 3}) {
      int64_t sum = 0;
      for (int i = 0; i < parts; ++i) {
        const std::string i_text = std::to_string(i), n_text = std::to_string(parts);
        // Followed by the terminator, or by the end of the input.
        const Outcome run = part({i_text, n_text}, std::string(text) + (i % 2 ? "" : "\n0 0 0\n"));
        ASSERT_EQ(run.status, 0) << text << ": " << run.err;
        sum += std::stoll(run.out);
      }
      EXPECT_EQ(std::to_string(sum) + "\n", line) << text << " in " << parts << " parts";
    }
  }
}

TEST(Part, MisuseAndBadInputEndWithOneLine) {
  const struct {
    std::vector<std::string_view> arguments;
    std::string input;
    int status;
    std::string err;
  } rows[] = {
      {{}, "3 3 0", 2, "usage"},
      {{"0"}, "3 3 0", 2, "usage"},
      {{"0", "1", "2"}, "3 3 0", 2, "usage"},
      {{"a", "1"}, "3 3 0", 2, "usage"},
      {{"0", "1x"}, "3 3 0", 2, "usage"},
      {{"+-1", "3"}, "3 3 0", 2, "usage"},
      {{"+-0", "+1"}, "3 3 0", 2, "usage"},
      {{"+", "1"}, "3 3 0", 2, "usage"},
      {{"0", "0"}, "3 3 0", 2, "freecells-part: N is 0; it must lie in 1..9223372036854775807\n"},
      {{"0", "9223372036854775808"},
       "3 3 0",
       2,
       "freecells-part: N is 9223372036854775808; it must lie in 1..9223372036854775807\n"},
      {{"-9223372036854775809", "3"},
       "3 3 0",
       2,
       "freecells-part: I is -9223372036854775809; for N = 3 it must lie in 0..2\n"},
      {{"+2", "+3"}, "", 2, "freecells-part: no case: the input ends before one\n"},
      {{"-1", "3"}, "3 3 0", 2, "freecells-part: I is -1; for N = 3 it must lie in 0..2\n"},
      {{"3", "3"}, "3 3 0", 2, "freecells-part: I is 3; for N = 3 it must lie in 0..2\n"},
      {{"0", "1"}, "", 2, "freecells-part: no case: the input ends before one\n"},
      {{"0", "1"},
       "0 0 0",
       2,
       "freecells-part: no case: the input starts with the terminator 0 0 0\n"},
      {{"0", "1"},
       "3 3 0 4 4 0 0 0 0",
       2,
       "freecells-part: case 2: a second case; freecells-part counts one case, followed by 0 0 0 "
       "or by the end of input\n"},
      {{"0", "1"},
       "3 3 1 x",
       1,
       "freecells-part: stdin:1:7: case 1: expected x of position 1 of 1, found 'x' (byte 6)\n"},
      {{"0", "1"},
       "3 3 2 1 1",
       1,
       "freecells-part: stdin:1:10: case 1: expected x of position 2 of 2, found end of input "
       "(no terminating 0 0 0) (byte 9)\n"},
  };
  for (const auto& row : rows) {
    const Outcome run = part(row.arguments, row.input);
    EXPECT_EQ(run.status, row.status) << row.input;
    EXPECT_EQ(run.out, "") << row.input;
    if (row.err == "usage") {
      EXPECT_EQ(run.err.rfind("freecells-part: usage: freecells-part I N", 0), 0u) << run.err;
    } else {
      EXPECT_EQ(run.err, row.err) << row.input;
    }
  }
}

}  // namespace
}  // namespace freecells
