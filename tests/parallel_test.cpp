// freecells-parallel and its job program: the plan deals a stream into runs of its own bytes
// that count, job by job, to freecells' lines; a dear case into parts that add up; the join
// writes only what complete, right frames hold, in order, and stops at the first that is not;
// the job program frames its answers; the hosts' logins are read as GNU parallel reads them;
// the whole command, on streams too small for GNU parallel, and through it where it is
// installed, writes freecells' output byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "driver/case_loop.hpp"
#include "driver/job.hpp"
#include "driver/job_frame.hpp"
#include "driver/parallel/early_jobs.hpp"
#include "driver/parallel/host_connections.hpp"
#include "driver/parallel/job_bytes.hpp"
#include "driver/parallel/join.hpp"
#include "driver/parallel/options.hpp"
#include "driver/parallel/plan.hpp"
#include "driver/parallel/slots.hpp"
#include "driver/part.hpp"
#include "tests/case_stream_rows.hpp"
#include "tests/program_runner.hpp"

namespace freecells::testing {
namespace {

// --- The plan.

struct TempFile {
  explicit TempFile(const std::string& text)
      : path(std::filesystem::temp_directory_path() /
             ("parallel_job_" + std::to_string(getpid()) + "_" + std::to_string(++made))) {
    std::ofstream(path) << text;
  }
  ~TempFile() { std::filesystem::remove(path); }
  std::string path;
  static inline int made = 0;
};

class Collect final : public JobTaker {
 public:
  bool take(const PlannedJob& job) override {
    jobs.push_back(job);
    return true;
  }
  std::vector<PlannedJob> jobs;
};

struct Plan {
  std::vector<PlannedJob> jobs;
  RunOutcome outcome;
};

Plan plan(const std::string& input, const PlanSettings& settings, std::size_t chunk = SIZE_MAX) {
  MemorySource source(input, chunk);
  Collect taker;
  RunOutcome outcome = plan_jobs(source, {"freecells-parallel"}, settings, taker);
  return {taker.jobs, outcome};
}

// What freecells makes of a stream: its lines, and its error line.
RunOutcome freecells_on(const std::string& input, std::string& lines) {
  MemorySource source(input);
  StringSink out;
  RunOutcome outcome = run_cases(source, out);
  lines = out.text;
  return outcome;
}

// The jobs counted as freecells-job counts them, from their bytes of `input`.
std::string count_jobs(const std::string& input, const std::vector<PlannedJob>& jobs) {
  std::string lines;
  int64_t sum = 0;
  for (const PlannedJob& job : jobs) {
    const std::string bytes = input.substr(job.offset, job.length) + "\n0 0 0\n";
    MemorySource source(bytes);
    StringSink out;
    if (job.parts == 0) {
      EXPECT_EQ(run_cases(source, out).exit_status, 0) << bytes;
      lines += out.text;
      continue;
    }
    EXPECT_EQ(write_part(source, out, job.part, job.parts).exit_status, 0);
    sum += std::stoll(out.text);
    if (job.part + 1 == job.parts) {
      lines += std::to_string(sum) + "\n";
      sum = 0;
    }
  }
  return lines;
}

std::string random_case(std::mt19937& rng, int32_t w, int32_t h, int k) {
  std::string text = std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(k);
  for (int j = 0; j < k; ++j) {
    text += "\n" + std::to_string(1 + rng() % static_cast<uint32_t>(w)) + " " +
            std::to_string(1 + rng() % static_cast<uint32_t>(h));
  }
  return text + "\n";
}

// Every row of the case-stream table: the jobs hold its complete cases, in order, numbered from
// 1, and count to freecells' lines; a fault gives freecells' error line under the command's
// name. Read in one block and in blocks of 7 bytes, the plan is the same.
TEST(ParallelPlan, JobsHoldEveryCompleteCaseInOrder) {
  for (const ExpectedRun& row : case_stream_rows()) {
    for (const std::size_t chunk : {SIZE_MAX, std::size_t{7}}) {
      const Plan got = plan(row.input, {.slots = 4}, chunk);
      std::string lines;
      const RunOutcome expected = freecells_on(row.input, lines);
      EXPECT_EQ(count_jobs(row.input, got.jobs), lines) << row.name;
      EXPECT_EQ(got.outcome.exit_status, expected.exit_status) << row.name;
      std::string error = expected.error;
      if (!error.empty()) error.replace(0, 9, "freecells-parallel");
      EXPECT_EQ(got.outcome.error, error) << row.name;
      int64_t next_case = 1;
      for (std::size_t i = 0; i < got.jobs.size(); ++i) {
        EXPECT_EQ(got.jobs[i].number, static_cast<int64_t>(i + 1)) << row.name;
        EXPECT_EQ(got.jobs[i].first_case, next_case) << row.name;
        next_case += got.jobs[i].cases;
      }
    }
  }
}

// A stream of light and heavy cases makes several jobs of about even cost; a case dearer than a
// share is dealt into parts, no more than the slots, that add up to its line.
TEST(ParallelPlan, DealsADearCaseIntoPartsThatAddUp) {
  std::mt19937 rng(39);
  std::string input;
  for (int i = 0; i < 300; ++i) input += random_case(rng, 8, 8, 3);
  for (int i = 0; i < 40; ++i) input += random_case(rng, 100000, 100000, 300);
  input += random_case(rng, 2147483647, 2147483647, 12000);
  for (int i = 0; i < 20; ++i) input += random_case(rng, 5, 7, 2);
  input += "0 0 0\n";

  const Plan got = plan(input, {.slots = 3, .input_bytes = input.size()});
  ASSERT_EQ(got.outcome.exit_status, 0) << got.outcome.error;
  std::string lines;
  freecells_on(input, lines);
  EXPECT_EQ(count_jobs(input, got.jobs), lines);

  std::vector<PlannedJob> parts;
  for (const PlannedJob& job : got.jobs) {
    if (job.parts > 0) parts.push_back(job);
  }
  ASSERT_GE(parts.size(), 2u);
  ASSERT_LE(parts.size(), 3u);  // no more parts than slots
  EXPECT_EQ(parts[0].first_case, 341);
  // Every part reads the same bytes: the dear case, after the job before it.
  EXPECT_EQ(parts.front().offset, parts.back().offset);
  EXPECT_EQ(parts.front().length, parts.back().length);
  EXPECT_EQ(got.jobs.back().first_case, 342);  // the cases after the dear one: a job again
}

// A fault in a job's bytes counted here names its place in the whole stream: the job's lines
// after the stream's before it, and within its first line, its columns after theirs.
TEST(ParallelPlan, AJobsFaultNamesItsPlaceInTheStream) {
  const std::string input = "junk\n3 3 1\n2 2 8 8 1\n1 1\n0 0 0\n";
  const TempFile source(input);
  JobBytes bytes;
  bytes.source = open(source.path.c_str(), O_RDONLY);
  bytes.base = 5;  // the plan starts after "junk\n"
  const struct {
    uint64_t offset, line, column;
  } places[] = {{0, 1, 1}, {6, 2, 1}, {10, 2, 5}, {16, 3, 1}, {18, 3, 3}, {20, 4, 1}};
  for (const auto& row : places) {
    const StreamPlace place = place_in_stream(bytes, row.offset);
    EXPECT_EQ(place.line, row.line) << row.offset;
    EXPECT_EQ(place.column, row.column) << row.offset;
  }
  close(bytes.source);
  const std::string prefix = "freecells-parallel: f:";
  const StreamPlace start{7, 5};
  const struct {
    std::string error, placed;
  } lines[] = {
      {prefix + "1:3: case 9: out of memory", prefix + "7:7: case 9: out of memory"},
      {prefix + "2:3: case 9: out of memory", prefix + "8:3: case 9: out of memory"},
      {"freecells-parallel: out of memory", "freecells-parallel: out of memory"},
      {prefix + "x:3: case 9", prefix + "x:3: case 9"},
      {prefix + "2: case 9", prefix + "2: case 9"},
  };
  for (const auto& row : lines) EXPECT_EQ(placed_in_stream(row.error, prefix, start), row.placed);
}

TEST(ParallelPlan, PartsForACase) {
  const int64_t share = 100'000'000;
  const struct {
    int64_t cost, pieces, slots, parts;
  } rows[] = {
      {share, 1000, 8, 1},         // not above a share
      {share + 1, 1000, 8, 2},     // just above: two parts
      {share * 5, 1000, 8, 5},     // a share each
      {share * 50, 1000, 8, 8},    // no more than the slots
      {share * 50, 1000, 1, 1},    // one slot: whole
      {share * 5, 1000000, 8, 1},  // its set-up would be too large a part of each part
      {share * 20, 100000, 8, 3},  // set-up 3.3e7 a part: 16 of them in each part leave 3
      {INT64_MAX / 2, 1, 1 << 20, 4096},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(parts_for(row.cost, row.pieces, share, row.slots), row.parts)
        << row.cost << " " << row.pieces << " " << row.slots;
  }
}

TEST(ParallelPlan, ShareFollowsTheWorkForeseen) {
  const PlanSettings local{.slots = 10};
  const PlanSettings sized{.slots = 10, .input_bytes = 1000};
  const int64_t least = units_of_seconds(0.03), most = units_of_seconds(0.25);
  EXPECT_EQ(job_share(local, 0, 0), least);
  EXPECT_EQ(job_share(local, 40 * least * 3, 0), 3 * least);  // a quarter of a slot's part
  EXPECT_EQ(job_share(local, INT64_MAX, 0), most);
  // A tenth of the input read: ten times the work seen is foreseen, and a slot's first job takes
  // 7/10 of its part of it.
  EXPECT_EQ(job_share(sized, 10 * least, 100), 7 * least);
  // Four fifths read: 100 foreseen, 20 still to come, so a tenth of that.
  EXPECT_EQ(job_share(sized, 80 * least, 800), 2 * least);
  EXPECT_EQ(job_share(sized, 99 * least, 990), least);  // never below the least
  EXPECT_EQ(job_share(sized, 1000 * least, 100), most);
}

// A stream of even cases of known size: each slot's first job takes most of the slot's part of
// the whole at once (the first job is not one case, as when the share was foreseen without the
// case in hand), and no job after is more than a slot's part of the work still to come, a case
// over, so that the slots end together.
TEST(ParallelPlan, EvenCasesEndTogether) {
  std::mt19937 rng(44);
  std::string input;
  for (int i = 0; i < 40; ++i) input += random_case(rng, 1000000, 1000000, 3000);
  input += "0 0 0\n";
  const int64_t slots = 4;
  const Plan got = plan(input, {.slots = slots, .input_bytes = input.size()});
  ASSERT_EQ(got.outcome.exit_status, 0) << got.outcome.error;
  int64_t whole = 0;
  for (const PlannedJob& job : got.jobs) whole += job.cost;
  ASSERT_GT(got.jobs.size(), 1u);
  const double first = static_cast<double>(got.jobs[0].cost) / static_cast<double>(whole / slots);
  EXPECT_GT(got.jobs[0].cases, 1);
  EXPECT_GT(first, 0.6);
  EXPECT_LT(first, 0.8);
  int64_t left = whole;
  for (const PlannedJob& job : got.jobs) {
    const int64_t one_case = job.cost / job.cases;
    EXPECT_LE(job.cost, std::max(left / slots, units_of_seconds(0.03)) + 2 * one_case)
        << job.number;
    left -= job.cost;
  }
  // Fewer jobs than four a slot, the old share.
  EXPECT_LT(got.jobs.size(), static_cast<std::size_t>(4 * slots));
}

// --- The join.

// Job 1: cases 1..2; job 2: case 3 alone; jobs 3..5: case 4 in three parts; job 6: case 5;
// job 7: case 6 in one part.
void plan_jobs(JobTable& jobs) {
  jobs.add({1, 1, 2, 0, 0, 0, 0, 10});
  jobs.add({2, 3, 1, 0, 0, 0, 0, 10});
  for (int64_t part = 0; part < 3; ++part) jobs.add({3 + part, 4, 1, part, 3, 0, 0, 10});
  jobs.add({6, 5, 1, 0, 0, 0, 0, 10});
  jobs.add({7, 6, 1, 0, 1, 0, 0, 10});
}

struct Joined {
  std::string out;
  int64_t completed;
  bool stopped, job_said;
  std::string why;
};

Joined join(const std::string& frames, std::size_t piece) {
  JobTable jobs;
  plan_jobs(jobs);
  StringSink out;
  Join joiner(jobs, out, "1.0-abc");
  for (std::size_t at = 0; at < frames.size() && joiner.feed(frames.substr(at, piece));
       at += piece) {
  }
  return {out.text, joiner.completed(), joiner.stopped(), joiner.job_said(), joiner.why()};
}

TEST(ParallelJoin, WritesRightFramesAndStopsAtTheFirstWrongOne) {
  const std::string good = "37\n10\n= 1 2 x\n5\n= 2 1 x\n";
  const std::string parts =
      "-4\n= 3 1 1.0-abc\n4611686014132420000\n= 4 1 1.0-abc\n614\n"
      "= 5 1 1.0-abc\n";
  const struct {
    const char* name;
    std::string frames;
    std::string out;
    int64_t completed;
    bool stopped, job_said;
    std::string why;
  } rows[] = {
      {"all", good + parts + "1\n= 6 1 x\n42\n= 7 1 1.0-abc\n",
       "37\n10\n5\n4611686014132420610\n1\n42\n", 7, false, false, ""},
      {"a frame not yet closed", good + "-4\n", "37\n10\n5\n", 2, false, false, ""},
      {"a job's own error", good + "! freecells-job: out of memory\n", "37\n10\n5\n", 2, true, true,
       "freecells-job: out of memory"},
      {"a job cut short", "37\n= 2 1 x\n", "", 0, true, false, "its answers did not arrive"},
      {"too few answers", "37\n= 1 1 x\n", "", 0, true, false, "it gave 1 lines where 2 were due"},
      {"too many", "37\n10\n11\n= 1 3 x\n", "", 0, true, false, "it gave 3 lines where 2 were due"},
      {"count and lines disagree", "37\n10\n= 1 3 x\n", "", 0, true, false,
       "its frame holds 2 lines but counts 3"},
      {"not an answer", "37\nssh: lost\n", "", 0, true, false, "its output is not a job's answers"},
      {"a bad frame end", "37\n10\n= 1 2\n", "", 0, true, false,
       "its output is not a job's answers"},
      {"a part from another release", good + "-4\n= 3 1 1.0-def\n", "37\n10\n5\n", 2, true, true,
       "its part was dealt by another release (fingerprint 1.0-def, here 1.0-abc): parts add up "
       "only when every host runs the same release"},
      {"an empty line for a part", good + "\n= 3 1 1.0-abc\n", "37\n10\n5\n", 2, true, false,
       "its output is not a part's value"},
      {"an empty line for a case", "37\n\n= 1 2 x\n", "", 0, true, false,
       "its output is not a job's answers"},
      {"a part that is no number", good + "4x\n= 3 1 1.0-abc\n", "37\n10\n5\n", 2, true, false,
       "its output is not a part's value"},
      // Each answer as freecells writes it: 1..2^62 + 1, no leading zero; a dealt case's parts
      // add up into that range.
      {"the largest answer", "4611686018427387905\n1\n= 1 2 x\n", "4611686018427387905\n1\n", 1,
       false, false, ""},
      {"an answer 0", "0\n10\n= 1 2 x\n", "", 0, true, false, "its output is not a job's answers"},
      {"a leading zero", "037\n10\n= 1 2 x\n", "", 0, true, false,
       "its output is not a job's answers"},
      {"an answer past 2^62 + 1", "4611686018427387906\n10\n= 1 2 x\n", "", 0, true, false,
       "its output is not a job's answers"},
      {"an answer past 64 bits", "18446744073709551617\n10\n= 1 2 x\n", "", 0, true, false,
       "its output is not a job's answers"},
      {"a part with a leading zero", good + "-04\n= 3 1 1.0-abc\n", "37\n10\n5\n", 2, true, false,
       "its output is not a part's value"},
      {"a part -0", good + "-0\n= 3 1 1.0-abc\n", "37\n10\n5\n", 2, true, false,
       "its output is not a part's value"},
      {"parts that add up to 0", good + "-4\n= 3 1 1.0-abc\n4\n= 4 1 1.0-abc\n0\n= 5 1 1.0-abc\n",
       "37\n10\n5\n", 4, true, false, "its case's parts add up to 0, which is no case's answer"},
      {"parts that add up past 2^62 + 1",
       good + "4611686018427387905\n= 3 1 1.0-abc\n1\n= 4 1 1.0-abc\n0\n= 5 1 1.0-abc\n",
       "37\n10\n5\n", 4, true, false,
       "its case's parts add up to 4611686018427387906, which is no case's answer"},
      {"a job not planned", good + parts + "1\n= 6 1 x\n42\n= 7 1 1.0-abc\n2\n",
       "37\n10\n5\n4611686014132420610\n1\n42\n", 7, true, false,
       "GNU parallel passed on answers of a job that was not planned"},
  };
  for (const auto& row : rows) {
    for (const std::size_t piece : {row.frames.size(), std::size_t{1}, std::size_t{5}}) {
      const Joined got = join(row.frames, std::max<std::size_t>(piece, 1));
      EXPECT_EQ(got.out, row.out) << row.name << " " << piece;
      EXPECT_EQ(got.completed, row.completed) << row.name;
      EXPECT_EQ(got.stopped, row.stopped) << row.name;
      EXPECT_EQ(got.job_said, row.job_said) << row.name;
      EXPECT_EQ(got.why, row.why) << row.name;
    }
  }
}

// --bar: a line each time the share of the planned work done moves by a percent, and none
// while it stays (the second job moves it by a tenth of one).
TEST(ParallelJoin, ShowsProgressByThePercent) {
  JobTable jobs;
  jobs.add({1, 1, 1, 0, 0, 0, 0, 998});
  jobs.add({2, 2, 1, 0, 0, 0, 0, 1});
  jobs.add({3, 3, 1, 0, 0, 0, 0, 1});
  StringSink out, progress;
  Join joiner(jobs, out, "1.0-abc", &progress);
  ASSERT_TRUE(joiner.feed("5\n= 1 1 x\n7\n= 2 1 x\n"));
  EXPECT_EQ(progress.text, "\rfreecells-parallel: 99% of the work planned (1 of 3 jobs)");
  ASSERT_TRUE(joiner.feed("9\n= 3 1 x\n"));
  EXPECT_EQ(progress.text,
            "\rfreecells-parallel: 99% of the work planned (1 of 3 jobs)"
            "\rfreecells-parallel: 100% of the work planned (3 of 3 jobs)");
  EXPECT_EQ(out.text, "5\n7\n9\n");
}

TEST(ParallelJoin, NamesAJobsCases) {
  EXPECT_EQ(describe_job({1, 4, 3, 0, 0, 0, 0, 0}), "cases 4..6");
  EXPECT_EQ(describe_job({1, 4, 1, 0, 0, 0, 0, 0}), "case 4");
  EXPECT_EQ(describe_job({1, 4, 1, 2, 7, 0, 0, 0}), "case 4, part 3 of 7");
}

// --- The options.

// The joblog gives each early job its own start and run time, on the job's first line alone (a
// second attempt is a run of its own), matched by the whole Seq (job 1 is not job 12); every
// other byte stays, the header's and a torn last line's too.
TEST(EarlyJoblog, GivesEachEarlyJobItsOwnTimesOnce) {
  const std::string header =
      "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n";
  const std::vector<EarlyRun> runs = {{1, 1700000000.0625, 0.5}, {2, 1700000000.125, 12.25}};
  struct Row {
    std::string log, expected;
  };
  const Row rows[] = {
      {header, header},
      {header + "2\t:\t1700000000.300\t     0.100\t0\t9\t0\t0\tjob 2\n",
       header + "2\t:\t1700000000.125\t    12.250\t0\t9\t0\t0\tjob 2\n"},
      {header + "12\t:\t1700000000.300\t     0.100\t0\t9\t0\t0\tjob 12\n",
       header + "12\t:\t1700000000.300\t     0.100\t0\t9\t0\t0\tjob 12\n"},
      {header + "1\t:\t1700000000.300\t     2.000\t0\t0\t124\t0\tjob 1\n" +
           "1\t:\t1700000002.500\t     0.400\t0\t9\t0\t0\tjob 1\n",
       header + "1\t:\t1700000000.062\t     0.500\t0\t0\t124\t0\tjob 1\n" +
           "1\t:\t1700000002.500\t     0.400\t0\t9\t0\t0\tjob 1\n"},
      {header + "3\t:\t1700000000.300\t     0.100\t0\t9\t0\t0\tjob 3\n2\t:\t17",
       header + "3\t:\t1700000000.300\t     0.100\t0\t9\t0\t0\tjob 3\n2\t:\t17"},
      {"1\t:\t1\t2\tthe first line is the header\n", "1\t:\t1\t2\tthe first line is the header\n"},
  };
  for (const Row& row : rows) EXPECT_EQ(early_joblog(row.log, runs), row.expected) << row.log;
}

TEST(ParallelOptions, ReadsEachFormAndRefusesMisuse) {
  const struct {
    std::vector<std::string_view> arguments;
    bool ok;
    std::string summary;  // jobs/logins/file/retries/bar/spread, or the error's start
  } rows[] = {
      {{}, true, "-//-/-/0/0"},
      {{"-j", "4", "cases.txt"}, true, "4//cases.txt/-/0/0"},
      {{"-j4", "--bar"}, true, "4//-/-/1/0"},
      {{"-j", "1", "--retries", "1"}, true, "1//-/1/0/0"},  // the least of each number
      {{"--jobs=3", "--spread", "-"}, true, "3//-/-/0/1"},
      {{"-S", "2/host1,host2", "-Shost3", "--retries", "2"}, true, "-/2/host1,host2 host3/-/2/0/0"},
      {{"--", "-j"}, true, "-//-j/-/0/0"},
      {{"a b;$(rm x)"}, true, "-//a b;$(rm x)/-/0/0"},
      {{"-j", "0"}, false, "-j 0: the job slots"},
      {{"-j", "+-1"}, false, "-j +-1: the job slots"},
      {{"-j"}, false, "option -j needs a value"},
      {{"--retries", "x"}, false, "--retries x: the tries"},
      {{"--timeout", "0"}, false, "--timeout 0: the seconds"},
      {{"--slf"}, false, "option --slf needs a value"},
      {{"-x"}, false, "unknown option -x"},
      {{"--bar=1"}, false, "unknown option --bar=1"},
      {{"a", "b"}, false, "one FILE at most"},
      {{"-", "b"}, false, "one FILE at most"},
  };
  for (const auto& row : rows) {
    std::string error;
    const std::optional<ParallelOptions> options = read_options(row.arguments, error);
    ASSERT_EQ(options.has_value(), row.ok) << row.summary << " " << error;
    if (!options) {
      EXPECT_EQ(error.rfind(row.summary, 0), 0u) << error;
      continue;
    }
    std::string logins;
    for (const std::string& login : options->logins) logins += (logins.empty() ? "" : " ") + login;
    const std::string summary =
        (options->jobs ? std::to_string(*options->jobs) : "-") + "/" + logins + "/" +
        (options->file.empty() ? "-" : options->file) +
        (options->retries ? "/" + std::to_string(*options->retries) : "/-") + "/" +
        std::to_string(options->bar) + "/" + std::to_string(options->spread);
    EXPECT_EQ(summary, row.summary);
  }
}

// --- The hosts.

// Each form of sshlogin GNU parallel takes, read as it reads it; the run's own options go
// before the destination, so that a login's own ssh command keeps its options.
TEST(ParallelHosts, ReadsEachFormOfLogin) {
  setenv("PARALLEL_SSH", "ssh -q", 1);
  const struct {
    std::string_view login;
    std::string slots, given, ssh, destination;
  } rows[] = {
      {"node1", "", "node1", "ssh -q", "node1"},
      {"8/me@node1", "8/", "me@node1", "ssh -q", "me@node1"},
      {"me@node1:2222", "", "me@node1:2222", "ssh -q", "me@node1:2222"},
      {"@big/16/node2", "@big/16/", "node2", "ssh -q", "node2"},
      {"2/ssh -F /etc/a b/config node3", "2/", "ssh -F /etc/a b/config node3",
       "ssh -F /etc/a b/config", "node3"},
      {"/usr/bin/ssh -p 2222 me@node4", "", "/usr/bin/ssh -p 2222 me@node4", "/usr/bin/ssh -p 2222",
       "me@node4"},
      {"4/:", "4/", ":", "ssh -q", ":"},
      {"12node", "", "12node", "ssh -q", "12node"},
  };
  for (const auto& row : rows) {
    const HostLogin login = read_login(row.login);
    EXPECT_EQ(login.slots + "|" + login.given + "|" + login.ssh + "|" + login.destination,
              row.slots + "|" + row.given + "|" + row.ssh + "|" + row.destination)
        << row.login;
  }
  unsetenv("PARALLEL_SSH");
  EXPECT_EQ(read_login("node1").ssh, "ssh");
  EXPECT_TRUE(read_login("3/:").here());
  EXPECT_FALSE(read_login("node1").here());

  // A login's slots: its "N/", after any "@GROUPS/", else the run's own.
  EXPECT_EQ(read_login("@big/16/node2").slot_count(3), 16);
  EXPECT_EQ(read_login("8/me@node1").slot_count(3), 8);
  EXPECT_EQ(read_login("@big/node2").slot_count(3), 3);
  EXPECT_EQ(read_login("node1").slot_count(3), 3);
  EXPECT_EQ(read_login("0/node1").slot_count(3), 3);
  // The plan's slots and GNU parallel's (the hosts' together) agree.
  ParallelOptions options;
  options.logins = {"@big/16/node2,3/node1", "node4", "2/:"};
  options.jobs = 5;
  int64_t slots = 0;
  std::string error;
  ASSERT_TRUE(count_slots(options, slots, error)) << error;
  EXPECT_EQ(slots, 16 + 3 + 5 + 2);
  std::vector<std::string> given;
  ASSERT_TRUE(read_logins(options, given, error));
  std::vector<HostLogin> logins;
  for (const std::string& login : given) logins.push_back(read_login(login));
  EXPECT_EQ(HostConnections(logins, "/tmp/run", "freecells-parallel.AbC123", 5, 5).slots(), slots);
}

// Quoted text is one word of the shell, whatever it holds.
TEST(ParallelHosts, QuotesForTheShell) {
  for (const std::string text :
       {"", "a b", "it's", "'", "$(touch x)`y`", "a\"b\\c", "%C ${HOME}"}) {
    const std::string command = "printf %s " + shell_quoted(text);
    FILE* shell = popen(command.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string out;
    char buffer[256];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, shell)) out.append(buffer, n);
    EXPECT_EQ(pclose(shell), 0) << text;
    EXPECT_EQ(out, text);
  }
}

// --- The job program.

TEST(FreecellsJob, FramesItsAnswers) {
  const TempFile stream("3 3 1 2 2\n8 8 1 1 1\n3 3 0\n0 0 0\n");
  const TempFile one_case("2147483647 2147483647 1 5 5\n0 0 0\n");
  const TempFile bad("3 3 1 2 2\n4 4 x\n");
  const std::string print = deal_fingerprint_text();
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
    std::string input = {};  // on standard input, which FILE "-" names
  } rows[] = {
      {{"7", "1", stream.path}, 0, "1\n37\n10\n= 7 3 " + print + "\n", ""},
      {{"7", "1", "-"},
       0,
       "1\n37\n10\n= 7 3 " + print + "\n",
       "",
       "3 3 1 2 2\n8 8 1 1 1\n3 3 0\n0 0 0\n"},
      {{"5", "11", "-"},
       1,
       "1\n! freecells-job: stdin:2:5: case 12: expected header K, found 'x' (byte 14)\n",
       "",
       "3 3 1 2 2\n4 4 x\n"},
      // The second and third cases' bytes alone, numbered as the stream numbers them.
      {{"--bytes", "10+16", "8", "2", stream.path}, 0, "37\n10\n= 8 2 " + print + "\n", ""},
      {{"9", "4", one_case.path, "0", "1"}, 0, "4611686005542486025\n= 9 1 " + print + "\n", ""},
      {{"9", "4", one_case.path, "1", "3"}, 0, "0\n= 9 1 " + print + "\n", ""},
      {{"5", "11", bad.path},
       1,
       "1\n! freecells-job: " + bad.path +
           ":2:5: case 12: expected header K, found 'x' (byte 14)\n",
       ""},
      {{"5", "11", stream.path, "0", "1"},
       1,
       "! freecells-job: case 12: a second case; freecells-part counts one case, followed by 0 0 "
       "0 or by the end of input\n",
       ""},
      {{"5", "1", "/nonexistent/job"},
       1,
       "! freecells-job: cannot open /nonexistent/job: No such file or directory\n",
       ""},
      {{"5", "0", stream.path}, 2, "", "usage"},
      {{"5", "1", stream.path, "3", "3"}, 2, "", "usage"},
      {{"--bytes", "+1+2", "5", "1", stream.path}, 2, "", "usage"},
      {{"5", "1"}, 2, "", "usage"},
      // --run NAME marks the process alone.
      {{"--run", "freecells-parallel.AbC123", "--bytes", "10+16", "8", "2", stream.path},
       0,
       "37\n10\n= 8 2 " + print + "\n",
       ""},
      {{"--run", "freecells-parallel.AbC123", "7", "1", "-"},
       0,
       "1\n37\n10\n= 7 3 " + print + "\n",
       "",
       "3 3 1 2 2\n8 8 1 1 1\n3 3 0\n0 0 0\n"},
      // --send: a job's bytes and the terminator, for a job elsewhere to read as FILE "-".
      {{"--send", "10+16", stream.path}, 0, "8 8 1 1 1\n3 3 0\n\n0 0 0\n", ""},
      {{"--send", "0+0", stream.path}, 0, "\n0 0 0\n", ""},
      {{"--send", "10+40", stream.path},
       1,
       "8 8 1 1 1\n3 3 0\n0 0 0\n",
       "freecells-job: " + stream.path + " ends before its range\n"},
      {{"--send", "0+1", "/nonexistent/job"},
       1,
       "",
       "freecells-job: cannot open /nonexistent/job: No such file or directory\n"},
      {{"--send", "0+1", "-"}, 2, "", "usage"},
      {{"--send", "0+1", stream.path, "x"}, 2, "", "usage"},
      {{"--send", "1", stream.path}, 2, "", "usage"},
      {{"--run", "", "7", "1", stream.path}, 2, "", "usage"},
  };
  for (const auto& row : rows) {
    const ProgramRun run =
        run_program(FREECELLS_JOB_BINARY, row.input, {.arguments = row.arguments});
    EXPECT_EQ(run.status, row.status) << row.arguments[0];
    EXPECT_EQ(run.out, row.out) << row.arguments[0];
    if (row.err == "usage") {
      EXPECT_EQ(run.err.rfind("freecells-job: usage: freecells-job", 0), 0u) << run.err;
    } else {
      EXPECT_EQ(run.err, row.err);
    }
  }
}

// --- The whole command.

// A directory of its own as $TMPDIR, which every run must leave empty.
class ParallelRun : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = std::filesystem::temp_directory_path() / ("parallel_run_" + std::to_string(getpid()));
    std::filesystem::create_directories(tmp_);
    saved_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  void TearDown() override {
    EXPECT_TRUE(std::filesystem::is_empty(tmp_)) << "a run left files in " << tmp_;
    std::filesystem::remove_all(tmp_);
    if (saved_.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", saved_.c_str(), 1);
  }
  std::filesystem::path tmp_;
  std::string saved_;
};

// Streams too small for GNU parallel are counted in the command's own process: every row of the
// case-stream table, from standard input and from a file that the error line names.
TEST_F(ParallelRun, CountsSmallStreamsAsFreecellsDoes) {
  for (const ExpectedRun& row : case_stream_rows()) {
    std::string err = row.err;
    if (!err.empty()) err.replace(0, 9, "freecells-parallel");
    const ProgramRun piped = run_program(FREECELLS_PARALLEL_BINARY, row.input);
    expect_run(piped, {row.name, row.input, row.out, row.status, err});
    const TempFile file(row.input);
    const ProgramRun named =
        run_program(FREECELLS_PARALLEL_BINARY, "", {.arguments = {"-j", "3", file.path}});
    if (!err.empty()) err.replace(err.find("stdin"), 5, file.path);
    expect_run(named, {row.name, row.input, row.out, row.status, err});
  }
}

TEST_F(ParallelRun, MisuseEndsWithOneLine) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-j", "0"}, {"--frobnicate"}, {"a", "b"}}) {
    const ProgramRun run =
        run_program(FREECELLS_PARALLEL_BINARY, "0 0 0", {.arguments = arguments});
    EXPECT_EQ(run.status, 2) << arguments[0];
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find("freecells-parallel: "), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  const ProgramRun missing =
      run_program(FREECELLS_PARALLEL_BINARY, "", {.arguments = {"/nonexistent/cases"}});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "freecells-parallel: cannot open /nonexistent/cases: No such file or directory\n");
}

// A stream counted in this process still shows --bar's progress, and --joblog's log says where
// each job was counted.
TEST_F(ParallelRun, BarAndJoblogOfAStreamCountedHere) {
  const TempFile file("3 3 1 2 2\n8 8 1 1 1\n0 0 0\n");
  const std::string joblog = tmp_.string() + "/../parallel_run_joblog_" + std::to_string(getpid());
  const ProgramRun run = run_program(FREECELLS_PARALLEL_BINARY, "",
                                     {.arguments = {"--bar", "--joblog", joblog, file.path}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "1\n37\n");
  EXPECT_EQ(run.err, "\rfreecells-parallel: 100% of the work planned (1 of 1 jobs)\n");
  std::ifstream log(joblog);
  const std::string text((std::istreambuf_iterator<char>(log)), {});
  std::filesystem::remove(joblog);
  EXPECT_EQ(
      text.rfind(
          "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n1\t:\t", 0),
      0u)
      << text;
  EXPECT_NE(text.find("\t0\t0\t0\t0\tcounted in freecells-parallel's own process (cases 1..2)\n"),
            std::string::npos)
      << text;
}

// An address space too small for the run's signal thread's stack is memory running out: status
// 1, the one line, and the run's directory removed (it ended by std::terminate, status 134,
// leaving the directory). The optimised program: the sanitizers' shadow memory needs more.
TEST_F(ParallelRun, AThreadThatCannotStartIsMemoryOut) {
  const TempFile file("3 3 1 2 2\n0 0 0\n");
  const ProgramRun run =
      run_program(FREECELLS_PRODUCT_DIR "/freecells-parallel", "",
                  {.arguments = {"-j", "1", file.path}, .address_space_bytes = 10u << 20});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "freecells-parallel: out of memory\n");
}

bool gnu_parallel_installed() { return std::system("parallel --version >/dev/null 2>&1") == 0; }

// Light cases, one dear enough to be dealt into parts, and middling ones, from `seed`.
std::string mixed_stream(uint32_t seed) {
  std::mt19937 rng(seed);
  std::string input;
  for (int i = 0; i < 200; ++i) input += random_case(rng, 8, 8, 3);
  input += random_case(rng, 2147483647, 2147483647, 12000);
  for (int i = 0; i < 30; ++i) input += random_case(rng, 100000, 100000, 300);
  return input + "0 0 0\n";
}

// Through GNU parallel (where it is installed), with the product's job program on PATH: a mixed
// stream, its dear case in parts, from a file and from a pipe.
TEST_F(ParallelRun, SpreadThroughGnuParallel) {
  if (!gnu_parallel_installed()) GTEST_SKIP() << "GNU parallel is not installed";
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (std::string(FREECELLS_PRODUCT_DIR) + ":" + path).c_str(), 1);
  const std::string input = mixed_stream(40);
  std::string lines;
  freecells_on(input, lines);
  const TempFile file(input);
  for (const bool piped : {false, true}) {
    std::vector<std::string> arguments{"--spread", "-j", "3"};
    if (!piped) arguments.push_back(file.path);
    const ProgramRun run = run_program(FREECELLS_PARALLEL_BINARY, piped ? input : "",
                                       {.arguments = arguments, .wall_seconds = 120});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, lines);
    EXPECT_EQ(run.err, "");
  }
  setenv("PATH", path.c_str(), 1);
}

// A stand-in for ssh that runs the command here, as a host would: it passes over the options,
// makes the control socket's path where it is the run's own connection, notes each job's
// destination in its log, and refuses the destination "refused" as a host gone.
constexpr std::string_view kSshStandIn = R"(#!/bin/sh
master= path=
while [ $# -gt 0 ]; do
  case $1 in
    -o) case $2 in ControlPath=*) path=${2#ControlPath=} ;; ControlMaster=yes) master=1 ;; esac
        shift 2 ;;
    -*) shift ;;
    *) break ;;
  esac
done
to=$1
shift
if [ "$to" = refused ]; then echo "ssh: connect to host refused: Connection refused" >&2; exit 255; fi
if [ -n "$master" ]; then : >"$path"; else echo "$to" >>"$0.log"; fi
exec sh -c "$*"
)";

// A job's command picks its host from its slot, then moves one host on for each earlier try and
// passes over a host whose ssh failed (status 255, which it marks); it notes the host of each try
// and runs the job there, its bytes on the session's input (or here, for ":"). Each row runs the
// command once in a run's directory of its own.
TEST_F(ParallelRun, AJobsCommandPicksItsHost) {
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (std::string(FREECELLS_PRODUCT_DIR) + ":" + path).c_str(), 1);
  const TempFile ssh(std::string{kSshStandIn});
  ASSERT_EQ(chmod(ssh.path.c_str(), 0700), 0);
  const std::string stream = "3 3 1 2 2\n8 8 1 1 1\n0 0 0\n";
  const std::string answers = "1\n37\n= 4 2 " + deal_fingerprint_text() + "\n";
  const struct {
    std::string second;  // the second login's destination
    int64_t slot;
    int tries;              // earlier tries of the job, each noted
    std::vector<int> gone;  // hosts marked gone before
    std::string noted;      // the hosts noted after, one a line
    int status;
  } rows[] = {
      {"b", 1, 0, {}, "0\n", 0},        {"b", 2, 0, {}, "0\n", 0},
      {"b", 3, 0, {}, "1\n", 0},        {"b", 4, 0, {}, "2\n", 0},
      {"b", 1, 1, {}, "0\n1\n", 0},     {"b", 4, 2, {}, "0\n0\n1\n", 0},
      {"b", 3, 0, {1}, "2\n", 0},       {"b", 2, 0, {0, 1}, "2\n", 0},
      {"b", 1, 0, {0, 1, 2}, "0\n", 0}, {"refused", 3, 0, {}, "1\n", 255},
  };
  for (const auto& row : rows) {
    const std::string what = row.second + " slot " + std::to_string(row.slot) + " tries " +
                             std::to_string(row.tries) + " gone " + std::to_string(row.gone.size());
    const std::filesystem::path directory = tmp_ / "run";
    std::filesystem::create_directories(directory);
    std::ofstream(directory / "input") << stream;
    {
      std::ofstream tries(directory / "hosts-4");
      for (int i = 0; i < row.tries; ++i) tries << "0\n";
    }
    for (const int host : row.gone) std::ofstream(directory / ("gone-" + std::to_string(host)));
    const HostConnections hosts({read_login("2/" + ssh.path + " a"),
                                 read_login("1/" + ssh.path + " " + row.second), read_login("1/:")},
                                directory.string(), "freecells-parallel.AbC123", 5, 1);
    const std::string command = "cd " + shell_quoted(directory.string()) + " && " +
                                hosts.job_command(5) + " " + std::to_string(row.slot) +
                                " 4 60 --bytes 0+19 4 1 input '' '' 2>/dev/null";
    FILE* shell = popen(command.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string out;
    char buffer[256];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, shell)) out.append(buffer, n);
    const int status = pclose(shell);
    EXPECT_EQ(WEXITSTATUS(status), row.status) << what;
    EXPECT_EQ(out, row.status == 0 ? answers : "") << what;
    std::ifstream noted_file(directory / "hosts-4");
    const std::string noted((std::istreambuf_iterator<char>(noted_file)), {});
    EXPECT_EQ(noted, row.noted) << what;
    const auto last = static_cast<std::size_t>(row.noted[row.noted.size() - 2] - '0');
    EXPECT_EQ(hosts.job_host(4), hosts.login(last).given) << what;
    if (row.status == 255) {
      EXPECT_TRUE(std::filesystem::exists(directory / "gone-1")) << what;
    }
    std::filesystem::remove_all(directory);
  }
  // A note of a host that is not one of the run's names none.
  const std::filesystem::path directory = tmp_ / "run";
  std::filesystem::create_directories(directory);
  std::ofstream(directory / "hosts-9") << "0\n2\n";
  const HostConnections two({read_login("a"), read_login("b")}, directory.string(), "n", 5, 1);
  EXPECT_EQ(two.job_host(9), "");
  EXPECT_EQ(two.job_host(8), "");
  std::filesystem::remove_all(directory);
  std::filesystem::remove(ssh.path + ".log");
  setenv("PATH", path.c_str(), 1);
}

// Over hosts every job runs here under parallel and on its slot's host by one session, its
// bytes on the session's input: the whole answers over two hosts and a local slot, every host
// given a job; a host that refuses fails its job, named by the line (and, retried, the job
// moves on to the other host, the run complete but for a line naming the host).
TEST_F(ParallelRun, HostsGetTheirJobsOnTheSessionsInput) {
  if (!gnu_parallel_installed()) GTEST_SKIP() << "GNU parallel is not installed";
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (std::string(FREECELLS_PRODUCT_DIR) + ":" + path).c_str(), 1);
  const std::string input = mixed_stream(44);
  std::string lines;
  freecells_on(input, lines);
  const TempFile file(input);
  const TempFile ssh(std::string{kSshStandIn});
  ASSERT_EQ(chmod(ssh.path.c_str(), 0700), 0);
  const std::string log = ssh.path + ".log";
  // The line: its start, then its end after the job's number and cases.
  const std::string refused = " refused: ssh: connect to host refused: Connection refused\n";
  const std::pair<std::string, std::string> refused_job{
      "freecells-parallel: job ", ") on " + ssh.path + " refused failed:" + refused.substr(9)};
  const std::pair<std::string, std::string> refused_host{
      "freecells-parallel: the answers are complete, but " + ssh.path + refused, ""};
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::pair<std::string, std::string> err;  // its start and end; empty: none
    std::vector<std::string> each_used;       // hosts that each ran a job
  } rows[] = {
      {{"-S", "2/" + ssh.path + " a", "-S", "1/" + ssh.path + " b", "-S", "1/:"},
       0,
       {},
       {"a", "b"}},
      {{"-S", "2/" + ssh.path + " a", "-S", "2/" + ssh.path + " refused"}, 1, refused_job, {}},
      {{"--retries", "2", "-S", "2/" + ssh.path + " a", "-S", "2/" + ssh.path + " refused"},
       0,
       refused_host,
       {"a"}},
  };
  for (const auto& row : rows) {
    std::filesystem::remove(log);
    std::vector<std::string> arguments{"--spread"};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    arguments.push_back(file.path);
    const ProgramRun run =
        run_program(FREECELLS_PARALLEL_BINARY, "", {.arguments = arguments, .wall_seconds = 120});
    const std::string what = row.arguments[row.arguments.size() - 1];
    EXPECT_EQ(run.status, row.status) << what << ": " << run.err;
    if (row.status == 0) {
      EXPECT_EQ(run.out, lines) << what;
    } else {
      EXPECT_EQ(lines.rfind(run.out, 0), 0u) << what << ": not a prefix of freecells' answers";
    }
    if (row.err.first.empty()) {
      EXPECT_EQ(run.err, "") << what;
    } else {
      EXPECT_TRUE(run.err.starts_with(row.err.first) && run.err.ends_with(row.err.second))
          << what << ": " << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << ": " << run.err;
    }
    std::ifstream used(log);
    const std::string hosts((std::istreambuf_iterator<char>(used)), {});
    for (const std::string& host : row.each_used) {
      EXPECT_NE(hosts.find(host + "\n"), std::string::npos) << what << ": no job on " << host;
    }
  }
  std::filesystem::remove(log);
  setenv("PATH", path.c_str(), 1);
}

}  // namespace
}  // namespace freecells::testing
