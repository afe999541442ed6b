// The built freecells program, end to end: stdin fixtures against stdout, stderr and exit
// status, a failing output device, and a client that talks to it one case at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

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
       "freecells: case 1 at byte 0: expected header W, found end of input (no terminating 0 0 "
       "0)\n"},
      {"no terminator", "3 3 0\n", "10\n", 1,
       "freecells: case 2 at byte 6: expected header W, found end of input (no terminating 0 0 "
       "0)\n"},
      {"cut in a case", "3 3 0\n3 3 2 1 1 2", "10\n", 1,
       "freecells: case 2 at byte 17: expected y of position 2 of 2, found end of input (no "
       "terminating 0 0 0)\n"},
      {"letter", "3 3 0\n4 4 1 x 1 0 0 0", "10\n", 1,
       "freecells: case 2 at byte 12: expected x of position 1 of 1, found 'x'\n"},
      {"lone sign", "3 3 -\n", "", 1,
       "freecells: case 1 at byte 5: expected header K, found byte 0x0a\n"},
      {"decimal point", "3.0 3 0", "", 1,
       "freecells: case 1 at byte 1: expected header H, found '.'\n"},
      {"too large", "3 3 0 2147483648 1 0", "10\n", 1,
       "freecells: case 2 at byte 6: expected header W, found a number outside "
       "-2147483648..2147483647\n"},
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

}  // namespace
}  // namespace freecells
