// What the setup's tests share: a fresh variable table and switches per
// test, and the protocol captured into a file of the test's own.
#ifndef SETUP_SRC_SETUP_TEST_UTIL_H_
#define SETUP_SRC_SETUP_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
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
  // Runs a step of the setup that starts a program and waits for it. Under
  // load Wine now and then fails a start with an internal error, which the
  // setup protocols as "failed err=" with ERROR_INTERNAL_ERROR's number; such
  // a step is run again, twice at most, and said on stderr, where the stress
  // runs count lost starts.
  template <typename Step>
  void RunStartingStep(Step step) {
    for (int attempt = 0;; ++attempt) {
      const size_t mark = Protocol().size();
      step();
      const std::string said = Protocol().substr(mark);
      const std::string mark_of_loss = "failed err=" + std::to_string(ERROR_INTERNAL_ERROR) + "\n";
      const size_t lost = said.find(mark_of_loss);
      if (lost == std::string::npos || attempt == 2) return;
      const size_t line_end = lost + mark_of_loss.size() - 1;
      const size_t newline = said.rfind('\n', lost);
      const size_t line_start = newline == std::string::npos ? 0 : newline + 1;
      fprintf(stderr, "SetupTest: Wine lost a start of the setup (%s), running the step once more\n",
              said.substr(line_start, line_end - line_start).c_str());
      Sleep(200);
    }
  }
  static std::string Text(const T_String& text) { return string_text(text) != nullptr ? string_text(text) : "<unset>"; }
  static std::string Variable(int32_t id) { return Text(GetVariable(id)); }

  TestTree tree_;
  CurrentDirKeeper keep_folder_;  // back out of the tree before it goes
};

}  // namespace setup_ns

#endif  // SETUP_SRC_SETUP_TEST_UTIL_H_
