// A tree walk never descends into a junction or directory link.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/testing/directory_link.h"
#include "scandir_test_util.h"

namespace {

TEST_F(ScanTreeTest, WalkDeliversALinkButNeverDescendsIntoIt) {
  MakeDir("walk");
  MakeFile("walk\\a.txt", "a");
  MakeDir("walk\\inner");
  base_testing::DirectoryLinks links;
  if (!links.Make(Path("walk\\inner\\link"), Path("sub1"))) {
    GTEST_SKIP() << "no directory link can be made here";
  }

  EXPECT_EQ((std::set<std::string>{"a.txt", "inner\\", "inner\\link\\"}),
            WalkTree(Path("walk"), nullptr));
}

}  // namespace
