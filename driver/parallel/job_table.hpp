// The jobs planned so far, shared by the plan pass, which adds them, and the join, which reads
// them as their answers arrive. Each call takes one lock; a job is a few words, kept for the
// whole run (a failure's line names any job), so the table grows with the jobs, never with a
// board.
//
// Tested: tests/parallel_test.cpp (ParallelJoin, which reads its jobs from a table).
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "driver/parallel/plan.hpp"

namespace freecells {

class JobTable {
 public:
  void add(const PlannedJob& job) {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(job);
    cost_ += job.cost;
  }
  // Job `number` (from 1), if planned.
  std::optional<PlannedJob> find(int64_t number) const {
    const std::lock_guard lock(mutex_);
    if (number < 1 || number > static_cast<int64_t>(jobs_.size())) return std::nullopt;
    return jobs_[static_cast<std::size_t>(number - 1)];
  }
  int64_t planned() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int64_t>(jobs_.size());
  }
  int64_t planned_cost() const {
    const std::lock_guard lock(mutex_);
    return cost_;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<PlannedJob> jobs_;
  int64_t cost_ = 0;
};

}  // namespace freecells
