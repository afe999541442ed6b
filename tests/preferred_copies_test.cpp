// The copies the tests' counts run, where FREECELLS_TEST_COPIES names some (comma-separated,
// as the bench tools' --copy takes them): tests/CMakeLists.txt runs the board tests once more
// with the AVX2 copies preferred, so that a processor with AVX-512 tests those copies inside
// the counts too, not only in their kernels' tests. The names are set before main, so before
// any module chooses its copy; the test below checks that the choice followed them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "board/bit_count.hpp"
#include "board/count/kernels/merges/lap_pairs.hpp"
#include "board/count/kernels/merges/sorted_merge.hpp"
#include "board/count/kernels/sums/rank_sums.hpp"
#include "board/count/kernels/sums/word_loops.hpp"
#include "board/cpu_features.hpp"

namespace freecells {
namespace {

const char* const kTestCopies = [] {
  const char* names = std::getenv("FREECELLS_TEST_COPIES");
  if (names != nullptr) prefer_copies(names);
  return names;
}();

// Each module runs a copy named in the list where the processor has one of its table's.
template <class Entry>
void expect_named_copy_chosen(std::span<const CopyRow<Entry>> table, const CopyRow<Entry>& chosen,
                              std::string_view names) {
  for (const CopyRow<Entry>& row : table) {
    if (named_in(row.name, names) && processor_has(row.features)) {
      EXPECT_STREQ(chosen.name, row.name);
      return;
    }
  }
}

TEST(PreferredCopies, EachModuleRunsTheCopyNamed) {
  if (kTestCopies == nullptr) GTEST_SKIP() << "FREECELLS_TEST_COPIES names no copies";
  expect_named_copy_chosen(bit_count::copies(), bit_count::fastest(), kTestCopies);
  expect_named_copy_chosen(word_loops::copies(), word_loops::fastest(), kTestCopies);
  expect_named_copy_chosen(sorted_merge::copies(), sorted_merge::fastest(), kTestCopies);
  expect_named_copy_chosen(rank_sums::copies(), rank_sums::fastest(), kTestCopies);
  expect_named_copy_chosen(lap_pairs::copies(), lap_pairs::fastest(), kTestCopies);
}

}  // namespace
}  // namespace freecells
