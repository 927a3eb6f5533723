// What the setup's tests share: a fresh variable table and switches per
// test, and the protocol captured into a file of the test's own.
#ifndef SETUP_SRC_SETUP_TEST_UTIL_H_
#define SETUP_SRC_SETUP_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <string>

#include "base/protocol.h"
#include "base/testing/current_dir_keeper.h"
#include "base/testing/test_tree.h"
#include "setup/arguments.h"
#include "setup/variables.h"

namespace setup_ns {

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateVariables());
    ResetSwitches();
    // Every test writes its own protocol file (an absolute path replaces the
    // writer's choice of folder).
    SetCurrentDirectoryA(tree_.root().c_str());
    tree_.Write("protocol.txt", "");
    ProtocolSetPath(TheProtocol(), tree_.Path("protocol.txt").c_str());
    ProtocolSetOpenMode(TheProtocol(), "ab");
    TheProtocol()->file_output = true;
    // The empty file starts at a line start, whatever line an earlier test
    // left the writer in.
    TheProtocol()->at_line_start = true;
  }
  void TearDown() override {
    ProtocolSetPath(TheProtocol(), "");
    FreeVariables();
  }

  std::string Protocol() const { return tree_.Read("protocol.txt"); }
  static std::string Text(const T_String& text) { return string_text(text) != nullptr ? string_text(text) : "<unset>"; }
  static std::string Variable(int32_t id) { return Text(GetVariable(id)); }

  TestTree tree_;
  CurrentDirKeeper keep_folder_;  // back out of the tree before it goes
};

}  // namespace setup_ns

#endif  // SETUP_SRC_SETUP_TEST_UTIL_H_
