// The library frame through the DLL: loading, version, last error.
#include <windows.h>

#include <cstring>

#include "gtest/gtest.h"
#include "veltra/veltra.h"

namespace {

// Calls the exports directly and compares their answers with fixed values. The last error is state
// that outlives a single call, so the test that sets it checks what leaves it alone.
TEST(FrameTest, InfoAnswersVersionAndBuild) {
  struct Case {
    int what;
    int expected;
  } cases[] = {{1, 1}, {2, 21}, {0, 0}, {3, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(Veltra_Info_i(c.what), c.expected) << c.what;
}

TEST(FrameTest, VersionTextBeginsWithVerMarker) {
  ASSERT_NE(gb_VersionString, nullptr);
  // Only the first 21 characters, the length of the expected text, are compared, so more may
  // follow them.
  EXPECT_EQ(std::strncmp(gb_VersionString, "$VER: veltra1 1.42.21", 21), 0) << gb_VersionString;
}

TEST(FrameTest, SetErrorStoresAnyCodeAndInfoLeavesIt) {
  EXPECT_EQ(Veltra_SetError_hi(nullptr, 10), 10);
  EXPECT_EQ(Veltra_LastError(), 10);
  Veltra_Info_i(1);
  EXPECT_EQ(Veltra_LastError(), 10);
  EXPECT_EQ(Veltra_LastError(), 10) << "reading the last error must not clear it";
  EXPECT_EQ(Veltra_SetError_hi(nullptr, 77), 77);
  EXPECT_EQ(Veltra_LastError(), 77);
  // Puts 0 back so that 77 does not linger for later tests.
  Veltra_SetError_hi(nullptr, 0);
}

TEST(FrameTest, DebugStoresTheValue) {
  EXPECT_EQ(Veltra_Debug(5), 5);
  EXPECT_EQ(Veltra_Debug(0), 0);
}

TEST(FrameTest, InitAndCleanupNestOnTheLoadedLibrary) {
  EXPECT_EQ(Veltra_Init(), 1);
  EXPECT_EQ(Veltra_Init(), 1);
  Veltra_Cleanup();
  Veltra_Cleanup();
  // The library must still answer after as many cleanups as inits.
  EXPECT_EQ(Veltra_Info_i(2), 21);
}

}  // namespace
