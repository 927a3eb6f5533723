/*
 * Checks through the root pointer when Init builds and Cleanup frees; the use count is
 * process-wide, so each test has to end at 0 with no root.
 */
#include "core/library.h"

#include "core/root.h"
#include "gtest/gtest.h"
#include "veltra/veltra.h"

namespace database {
namespace {

TEST(LibraryTest, FirstInitBuildsAndLastCleanupTearsDown) {
  ASSERT_EQ(Root(), nullptr);
  EXPECT_EQ(Veltra_Init(), 1);
  T_Root* first = Root();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Veltra_Init(), 1);
  EXPECT_EQ(Root(), first) << "a second Init builds nothing";
  Veltra_Cleanup();
  EXPECT_EQ(Root(), first);
  Veltra_Cleanup();
  EXPECT_EQ(Root(), nullptr);
  EXPECT_EQ(UseCount(), 0);

  EXPECT_EQ(Veltra_Init(), 1) << "a new Init after the last Cleanup builds afresh";
  EXPECT_NE(Root(), nullptr);
  Veltra_Cleanup();
  EXPECT_EQ(Root(), nullptr);
}

TEST(LibraryTest, CountBelowZeroNeitherTearsDownNorBuildsTwice) {
  Veltra_Cleanup();
  EXPECT_EQ(UseCount(), -1);
  EXPECT_EQ(Root(), nullptr);
  EXPECT_EQ(Veltra_Init(), 1) << "the count was not above 0: this Init builds";
  T_Root* root = Root();
  ASSERT_NE(root, nullptr);
  // The count goes from 0 to -1, and only a count of exactly 0 frees the library.
  Veltra_Cleanup();
  EXPECT_EQ(Root(), root) << "a count going below 0 tears nothing down";
  EXPECT_EQ(Veltra_Init(), 1);
  EXPECT_EQ(Root(), root) << "a built library is not built over";
  // The last Init only brought the count from -1 to 0; this one makes it 1, so that the Cleanup
  // below lands on 0 and frees.
  EXPECT_EQ(Veltra_Init(), 1);
  Veltra_Cleanup();
  EXPECT_EQ(Root(), nullptr);
  EXPECT_EQ(UseCount(), 0);
}

}  // namespace
}  // namespace database
