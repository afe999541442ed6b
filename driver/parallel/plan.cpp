// The plan pass (plan.hpp).
#include "driver/parallel/plan.hpp"

#include <algorithm>

#include "board/board.hpp"

namespace freecells {

namespace {

// What a job pays for a case beyond its count, in the count's units: reading the header,
// starting a board and writing the answer; reading and marking a piece; and, where the board
// keeps sets (more than 64 cells), a piece's part of building them and the walks.
constexpr int64_t kCaseUnits = 150;
constexpr int64_t kPieceUnits = 30;
constexpr int64_t kPieceSetUpUnits = 300;
// A job is closed at this size whatever its cost, so that a stream of cases that cost nothing
// still makes jobs of a few seconds' reading.
constexpr uint64_t kJobBytes = uint64_t{64} << 20;
// A part's set-up (every part reads the case and builds its sets) is at most this fraction of
// its share of the count.
constexpr int64_t kSetUpsPerPart = 16;
constexpr int64_t kMostParts = 4096;
// A case's estimate is capped here, and the work seen at four times it, so that no sum of
// them overflows (the cost model saturates near INT64_MAX / 4 on the largest claims).
constexpr int64_t kMostCaseUnits = INT64_MAX / 8;
// The least share of a job: about a process's start and GNU parallel's turn a few times; the
// most, so that a long stream's slots still run out of work together.
constexpr double kLeastShareSeconds = 0.03;
constexpr double kMostShareSeconds = 0.25;
// The part of a slot's even share that its first job takes, of an input of known size.
constexpr struct { int64_t num, den; } kFirstRoundShare = {7, 10};

// What a case of `pieces` pieces costs a job beyond its count (the units above).
constexpr int64_t case_overhead(int64_t pieces, bool sets) {
  return kCaseUnits + (kPieceUnits + (sets ? kPieceSetUpUnits : 0)) * pieces;
}

class Planner {
 public:
  Planner(InputSource& input, const StreamNames& names, const PlanSettings& settings,
          JobTaker& taker)
      : stream_(input, names), settings_(settings), taker_(taker) {}

  RunOutcome run() {
    // Memory running out in a case ends it as CaseStream::guarded says.
    RunOutcome outcome = stream_.read_cases([this](const CaseHeader& header) { begin(header); },
                                            [this](int32_t x, int32_t y) { mark(x, y); },
                                            [this] { return finish(); });
    // Every complete case before a fault is answered: the open job goes on.
    if (!close_job() && outcome.exit_status == 0) outcome = stream_.failure();
    return outcome;
  }

 private:
  void begin(const CaseHeader& header) {
    pieces_ = std::max(header.k, 0);
    // A board of at most 64 cells costs nothing to count: its pieces need no marking here.
    const int64_t cells = int64_t{header.w} * header.h;
    sets_ = header.w > 0 && header.h > 0 && cells > 64;
    if (!sets_) return;
    board_.reset(header.w, header.h);
    board_.expect(header.k);
  }
  void mark(int32_t x, int32_t y) {
    if (sets_) board_.mark(x, y);
  }

  bool finish() {
    const int64_t count = sets_ ? std::min(board_.reference_cost(), kMostCaseUnits) : 0;
    const int64_t cost = case_overhead(pieces_, sets_) + count;
    const uint64_t end = stream_.position();
    // The share moves slowly: foreseen again at each job's start, and for a dear case, from the
    // work before this case (a dear case is no sample of the work to come); the stream's first
    // case, with none before it, foresees from itself, so that the first job is not one case.
    if (job_cases_ == 0 || cost > share_) {
      share_ = job_share(settings_, seen_ > 0 ? seen_ : cost, end);
    }
    const int64_t share = share_;
    seen_ = std::min(seen_ + cost, 4 * kMostCaseUnits);
    const int64_t parts = cost > share ? parts_for(cost, pieces_, share, settings_.slots) : 1;
    if (parts > 1) return close_job() && deal(end, cost, parts);
    if (job_cases_ == 0) job_first_ = stream_.case_number();
    ++job_cases_;
    job_cost_ += cost;
    job_end_ = end;
    return job_cost_ < share && job_end_ - job_start_ < kJobBytes ? true : close_job();
  }

  // Hands on the open job, if any; false, with the failure set, if the run is to stop.
  bool close_job() {
    if (job_cases_ == 0) return true;
    const PlannedJob job{.number = next_job_,
                         .first_case = job_first_,
                         .cases = job_cases_,
                         .offset = job_start_,
                         .length = job_end_ - job_start_,
                         .cost = job_cost_};
    job_start_ = job_end_;
    job_cases_ = 0;
    job_cost_ = 0;
    return hand_on(job);
  }

  // The current case, which ends at `end`, dealt into `parts` jobs.
  bool deal(uint64_t end, int64_t cost, int64_t parts) {
    for (int64_t part = 0; part < parts; ++part) {
      // Cost shared out exactly: the parts' costs add up to the case's.
      const int64_t part_cost = cost / parts + (part < cost % parts);
      const PlannedJob job{.number = next_job_,
                           .first_case = stream_.case_number(),
                           .cases = 1,
                           .part = part,
                           .parts = parts,
                           .offset = job_start_,
                           .length = end - job_start_,
                           .cost = part_cost};
      if (!hand_on(job)) return false;
    }
    job_start_ = job_end_ = end;
    return true;
  }

  bool hand_on(const PlannedJob& job) {
    ++next_job_;
    if (taker_.take(job)) return true;
    stream_.failure() = {1, {}};  // the taker says why
    return false;
  }

  CaseStream stream_;
  const PlanSettings& settings_;
  JobTaker& taker_;
  Board board_;
  bool sets_ = false;  // the current case's board keeps sets
  int64_t pieces_ = 0;
  int64_t seen_ = 0;  // the cost of the cases planned so far
  int64_t share_ = 0;
  int64_t next_job_ = 1;
  // The open job: its cases so far, and its bytes [job_start_, job_end_).
  int64_t job_first_ = 0, job_cases_ = 0, job_cost_ = 0;
  uint64_t job_start_ = 0, job_end_ = 0;
};

// The whole work foreseen once `seen` units are planned from the input's first `read` bytes:
// the work seen, scaled by the bytes still to come where the input's size is known.
int64_t foreseen_work(const PlanSettings& settings, int64_t seen, uint64_t read) {
  if (settings.input_bytes <= read || read == 0) return seen;
  return static_cast<int64_t>(
      std::min<__int128>(static_cast<__int128>(seen) * settings.input_bytes / read, INT64_MAX));
}

}  // namespace

int64_t job_share(const PlanSettings& settings, int64_t seen, uint64_t read) {
  const int64_t least = units_of_seconds(kLeastShareSeconds);
  const int64_t most = units_of_seconds(kMostShareSeconds);
  const int64_t slots = std::max<int64_t>(settings.slots, 1);
  // Of an input of unknown size only the work seen is known: a quarter of a slot's part of it,
  // so that the jobs grow with the stream and a short one still makes a few jobs a slot.
  if (settings.input_bytes == 0) return std::clamp(seen / (4 * slots), least, most);
  // Of an input of known size, the first round's jobs take most of each slot's part at once,
  // and then no job is more than a slot's part of the work still to come, so that the slots run
  // out of work together with few jobs (each costs GNU parallel's turn and a process's start).
  const int64_t whole = foreseen_work(settings, seen, read);
  const int64_t first_round = static_cast<int64_t>(
      static_cast<__int128>(whole) * kFirstRoundShare.num / (kFirstRoundShare.den * slots));
  return std::clamp(std::min(first_round, (whole - seen) / slots), least, most);
}

int64_t parts_for(int64_t cost, int64_t pieces, int64_t share, int64_t slots) {
  if (cost <= share) return 1;
  const int64_t by_share = cost / share + (cost % share != 0);
  const int64_t set_up = case_overhead(std::max<int64_t>(pieces, 1), true);
  const int64_t by_set_up = cost / (kSetUpsPerPart * set_up);
  // A case dealt into more parts than slots runs in rounds, each paying the set-up again:
  // with one part a slot its parts end together, and the set-up is paid least. Parts taken as
  // slots free would even out slots that run unevenly, but on a shared machine the slots'
  // unevenness is the cores' time shared with other work, which more parts only add to
  // (docs/history.md).
  return std::clamp<int64_t>(std::min({by_share, by_set_up, slots, kMostParts}), 1, kMostParts);
}

RunOutcome plan_jobs(InputSource& input, const StreamNames& names, const PlanSettings& settings,
                     JobTaker& taker) {
  return Planner(input, names, settings, taker).run();
}

}  // namespace freecells
