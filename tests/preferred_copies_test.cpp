// The copies the tests' counts run, where FREECELLS_TEST_COPIES names some (comma-separated,
// as the bench tools' --copy takes them): tests/CMakeLists.txt runs the board tests once more
// with the AVX2 copies preferred, so that a processor with AVX-512 tests those copies inside
// the counts too, not only in their kernels' tests. The names are set before main, so before
// any module chooses its copy; the test below checks that the choice followed them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "board/copy_tables.hpp"
#include "board/cpu_features.hpp"

namespace freecells {
namespace {

const char* const kTestCopies = [] {
  const char* names = std::getenv("FREECELLS_TEST_COPIES");
  if (names != nullptr) prefer_copies(names);
  return names;
}();

// Each table's choice (fastest_available, which each module makes once, on first use) is a
// copy named in the list where the processor has one of the table's.
TEST(PreferredCopies, EachTableChoosesTheCopyNamed) {
  if (kTestCopies == nullptr) GTEST_SKIP() << "FREECELLS_TEST_COPIES names no copies";
  EXPECT_EQ(preferred_copies(), kTestCopies);
  for_each_copy_table([](auto table) {
    for (const auto& row : table) {
      if (named_in(row.name, kTestCopies) && available(row)) {
        EXPECT_STREQ(fastest_available(table).name, row.name);
        return;
      }
    }
  });
}

}  // namespace
}  // namespace freecells
