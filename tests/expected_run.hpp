// One input to the program and all that a run on it must give, for table-driven tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/program_runner.hpp"

namespace freecells::testing {

struct ExpectedRun {
  const char* name;
  std::string input;
  std::string out;
  int status;
  std::string err = {};  // the whole of stderr: one line, or nothing
};

inline void expect_run(const ProgramRun& run, const ExpectedRun& row) {
  EXPECT_EQ(run.out, row.out) << row.name;
  EXPECT_EQ(run.status, row.status) << row.name;
  EXPECT_EQ(run.err, row.err) << row.name;
}

}  // namespace freecells::testing
