// Compares every usable and affordable counting plan with the reference (or, on boards no reference
// covers, with the product board) and reports the first few mismatches in input format.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/board_cases.hpp"

namespace freecells::testing {

class Comparison {
 public:
  explicit Comparison(std::vector<NamedPlan> plans = every_plan()) : plans_(std::move(plans)) {}

  void check(const BoardCase& c) {
    if (!reference_covers(c)) return check_agreement(c);
    check(c, reference_result(c), "the rules give");
  }

  void check_agreement(const BoardCase& c) {
    check(c, *runner_.result(c, plans_[0]), plans_[0].name + " gives");
  }

  void expect(const BoardCase& c, int64_t expected) { check(c, expected, "expected"); }

  // Every plan has run on some case so far: no row of the ways tables went untested.
  void expect_every_plan_ran() const {
    for (const NamedPlan& plan : plans_) {
      EXPECT_TRUE(ran_.count(plan.name) == 1) << plan.name << " never ran";
    }
  }

 private:
  void check(const BoardCase& c, int64_t expected, const std::string& source) {
    for (const NamedPlan& plan : plans_) {
      if (!affordable(plan, c)) continue;
      const std::optional<int64_t> got = runner_.result(c, plan);
      if (!got) continue;  // a way the board's tables rule out
      ran_.insert(plan.name);
      if (*got != expected && ++failures_ <= 5) {
        ADD_FAILURE() << plan.name << " gives " << *got << ", " << source << " " << expected
                      << " for:\n"
                      << c.as_input();
      }
    }
  }

  std::vector<NamedPlan> plans_;
  PlanRunner runner_;
  int failures_ = 0;
  std::set<std::string> ran_;
};

}  // namespace freecells::testing
