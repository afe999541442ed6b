// The built freecells program, end to end: stdin fixtures against stdout, stderr and exit
// status, a failing output device, and a client that talks to it one case at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "tests/expected_run.hpp"
#include "tests/program_runner.hpp"

extern char** environ;

namespace freecells {
namespace {

using testing::ProgramRun;
using testing::run_program;

ProgramRun run_freecells(const std::string& input, std::string stdout_path = {}) {
  return run_program(FREECELLS_BINARY, input, {.stdout_path = std::move(stdout_path)});
}

TEST(Program, CaseStreams) {
  const testing::ExpectedRun rows[] = {
      {"terminator only", "0 0 0\n", "", 0},
      {"empty board", "3 3 0\n0 0 0\n", "10\n", 0},
      {"centre piece", "3 3 1\n2 2\n0 0 0\n", "1\n", 0},
      {"corner piece", "8 8 1\n1 1\n0 0 0\n", "37\n", 0},
      {"one line", "2 2 1 1 1 0 0 0", "1\n", 0},
      {"zero sides are cases", "0 4 0\n4 0 0\n0 0 0\n", "1\n1\n", 0},
      {"negative K", "3 3 -2\n0 0 0\n", "10\n", 0},
      {"independent cases", "8 8 1 1 1 3 3 0 0 0 0", "37\n10\n", 0},
      {"after the terminator", "0 0 0 5 5 1", "", 0},
      {"garbage after the terminator", "0 0 0 garbage", "", 0},
      {"off the board", "3 3 2\n0 2\n4 4\n0 0 0\n", "10\n", 0},
      {"W = 1", "1 5 1\n1 3\n0 0 0\n", "1\n", 0},
      {"past 32 bits", "46341 46341 0\n2147483647 2147483647 0\n0 0 0\n",
       "2147488282\n4611686014132420610\n", 0},
      {"both sides negative", "-3 -4 1 -1 -1 0 0 0", "13\n", 0},
      {"empty input", "", "", 1,
       "freecells: stdin:1:1: case 1: expected header W, found end of input (no terminating 0 0 "
       "0) (byte 0)\n"},
      {"no terminator", "3 3 0\n", "10\n", 1,
       "freecells: stdin:2:1: case 2: expected header W, found end of input (no terminating 0 0 "
       "0) (byte 6)\n"},
      {"cut in a case", "3 3 0\n3 3 2 1 1 2", "10\n", 1,
       "freecells: stdin:2:12: case 2: expected y of position 2 of 2, found end of input (no "
       "terminating 0 0 0) (byte 17)\n"},
      {"letter", "3 3 0\n4 4 1 x 1 0 0 0", "10\n", 1,
       "freecells: stdin:2:7: case 2: expected x of position 1 of 1, found 'x' (byte 12)\n"},
      {"lone sign", "3 3 -\n", "", 1,
       "freecells: stdin:1:6: case 1: expected header K, found a sign without digits, followed by "
       "a line feed (byte 5)\n"},
      {"decimal point", "3.0 3 0", "", 1,
       "freecells: stdin:1:2: case 1: expected header H, found '.' (byte 1)\n"},
      // ':' follows '9' and DEL follows '~': the edges of the digit and printable ranges.
      {"the byte after the digits", "3 3 0 : 0 0", "10\n", 1,
       "freecells: stdin:1:7: case 2: expected header W, found ':' (byte 6)\n"},
      {"the byte after the printable ones", "3 3 0 \x7f 0 0", "10\n", 1,
       "freecells: stdin:1:7: case 2: expected header W, found byte 0x7f (byte 6)\n"},
      {"the byte after the digits, after digits", "3 3 0 5:5 0", "10\n", 1,
       "freecells: stdin:1:8: case 2: expected header H, found ':' (byte 7)\n"},
      {"the first byte with two hex digits", "3 3 0 \x10 0", "10\n", 1,
       "freecells: stdin:1:7: case 2: expected header W, found byte 0x10 (byte 6)\n"},
      {"a sign before a space", "3 3 0 3 3 - 1", "10\n", 1,
       "freecells: stdin:1:12: case 2: expected header K, found a sign without digits, followed "
       "by a space (byte 11)\n"},
      {"too large", "3 3 0 2147483648 1 0", "10\n", 1,
       "freecells: stdin:1:7: case 2: expected header W, found 2147483648 (outside "
       "-2147483648..2147483647) (byte 6)\n"},
      {"tabs count as one column, a final line feed ends the line", "3 3 0\n\t\t5 5 1\n", "10\n", 1,
       "freecells: stdin:3:1: case 2: expected x of position 1 of 1, found end of input (no "
       "terminating 0 0 0) (byte 14)\n"},
      {"a sign before a tab", "3 3 0\n1 1\t+\t", "10\n", 1,
       "freecells: stdin:2:6: case 2: expected header K, found a sign without digits, followed by "
       "a tab (byte 11)\n"},
      {"the most negative number and one below it", "-2147483648 1 0 -2147483649 1 0", "1\n", 1,
       "freecells: stdin:1:17: case 2: expected header W, found -2147483649 (outside "
       "-2147483648..2147483647) (byte 16)\n"},
  };
  for (const testing::ExpectedRun& row : rows) {
    testing::expect_run(run_freecells(row.input), row);
  }
}

// A reader that has gone away ends the program the way it ends any filter: by SIGPIPE,
// with nothing on stderr.
TEST(Program, ClosedReaderEndsQuietly) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  close(pipe_ends[0]);
  const ProgramRun run =
      run_program(FREECELLS_BINARY, "3 3 0\n3 3 0\n0 0 0\n", {.stdout_fd = pipe_ends[1]});
  close(pipe_ends[1]);
  EXPECT_EQ(run.status, 128 + SIGPIPE);
  EXPECT_EQ(run.err, "");
}

TEST(Program, FullOutputDeviceFails) {
  const ProgramRun run = run_freecells("3 3 0\n0 0 0\n", "/dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "freecells: cannot write the result of case 1: No space left on device\n");
}

// Reads one line from fd, waiting at most five seconds for it.
std::string read_line(int fd) {
  std::string line;
  char c;
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 5000) == 1 && read(fd, &c, 1) == 1) {
    if (c == '\n') return line;
    line += c;
  }
  return "(no line within 5 s)";
}

// A client that writes a case, waits for its answer, and ends with 0 0 0 while its end of
// the pipe stays open: every answer comes before the next case is sent, and the program
// exits with status 0 without waiting for end of input.
TEST(Program, AnswersEachCaseBeforeTheNextArrives) {
  int to_child[2], from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  posix_spawn_file_actions_addclose(&actions, to_child[1]);
  posix_spawn_file_actions_addclose(&actions, from_child[0]);
  char* argv[] = {const_cast<char*>(FREECELLS_BINARY), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, FREECELLS_BINARY, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(to_child[0]);
  close(from_child[1]);

  const auto send = [&](const std::string& text) {
    ASSERT_EQ(write(to_child[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  send("8 8 1\n1 1\n");
  EXPECT_EQ(read_line(from_child[0]), "37");
  send("3 3 0\n");
  EXPECT_EQ(read_line(from_child[0]), "10");
  send("0 0 0\n");
  pollfd p{from_child[0], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1) << "still running after 0 0 0";
  char c;
  EXPECT_EQ(read(from_child[0], &c, 1), 0);  // output closed: the process has ended
  EXPECT_EQ(testing::wait_for_exit(pid, 5), 0);
  close(to_child[1]);
  close(from_child[0]);
}

// Runs a shell command and returns what it writes, with its exit status.
std::pair<std::string, int> shell(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {"(popen failed)", -1};
  std::string out;
  char block[4096];
  for (std::size_t n; (n = fread(block, 1, sizeof block, pipe)) > 0;) out.append(block, n);
  return {out, pclose(pipe)};
}

// Standard input that cannot be read (a directory): status 1 and the reason.
TEST(Program, ReadErrorIsReported) {
  const auto [out, status] =
      shell(std::string("'") + FREECELLS_BINARY + "' < / 2>&1; echo \"status $?\"");
  EXPECT_EQ(out,
            "freecells: stdin:1:1: case 1: expected header W, found a read error: Is a directory "
            "(byte 0)\nstatus 1\n");
}

// Nothing after the terminating header is read, also for the next reader of the same input:
// from a file, the next reader starts right after the last digit of 0 0 0. A pipe cannot take
// bytes back, so there the next reader gets only what the program did not read.
TEST(Program, LeavesTheRestOfAFileToTheNextReader) {
  const std::string file = ::testing::TempDir() + "freecells_rest.txt";
  {
    std::ofstream out(file, std::ios::binary);
    out << "3 3 0\n0 0 0\nrest of the file\n";
  }
  const std::string program = std::string("'") + FREECELLS_BINARY + "'";
  const auto from_file = shell("{ " + program + "; cat; } < '" + file + "'");
  EXPECT_EQ(from_file.first, "10\n\nrest of the file\n");
  EXPECT_EQ(from_file.second, 0);
  const auto [out, status] = shell("cat '" + file + "' | { " + program + " && cat; }");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out.substr(0, 3), "10\n");
  std::remove(file.c_str());
}

}  // namespace
}  // namespace freecells
