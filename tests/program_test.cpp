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

#include "tests/case_stream_rows.hpp"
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
  for (const testing::ExpectedRun& row : testing::case_stream_rows()) {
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
  // freecells, and freecells-records, which reads a stream alike.
  for (const auto& [binary, line] :
       {std::pair{FREECELLS_BINARY, "10\n"}, std::pair{FREECELLS_RECORDS_BINARY, "3 3 0\n"}}) {
    const std::string program = std::string("'") + binary + "'";
    const auto from_file = shell("{ " + program + "; cat; } < '" + file + "'");
    EXPECT_EQ(from_file.first, std::string(line) + "\nrest of the file\n") << binary;
    EXPECT_EQ(from_file.second, 0) << binary;
    const auto [out, status] = shell("cat '" + file + "' | { " + program + " && cat; }");
    EXPECT_EQ(status, 0) << binary;
    EXPECT_EQ(out.substr(0, std::string(line).size()), line) << binary;
  }
  std::remove(file.c_str());
}

}  // namespace
}  // namespace freecells
