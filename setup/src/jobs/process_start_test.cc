/*
 * Runs real starts with a recorder program installed in the test's folder, then compares the lines
 * it logged and the setup's protocol with what is expected. One test checks that ExecuteProcess
 * waits, one that RunNonPriv starts the program in its folder, and the last that a failed OpenHttp
 * shows a message box.
 */
#include "setup/process_start.h"

#include <windows.h>

#include <string>

#include "testing/copy_test_util.h"
#include "testing/recorder_test_util.h"
#include "setup/folder_copy.h"

namespace setup_ns {
namespace {

class ProcessStartTest : public CopyTest {};

TEST_F(ProcessStartTest, ExecuteProcessWaitsForTheProgramToEnd) {
  RecorderLog recorder(tree_);
  const std::string program = recorder.Install("medium\\Net 20\\NetFx64.exe");
  const std::string folder = tree_.Path("medium\\Net 20");
  // Without this delay a program that ends quickly could have logged its end even if the call did
  // not wait.
  RecorderLog::Script("PROCESS_RECORDER_SLEEP_MS", "2000");

  bool started = false;
  RunStartingStep([&] { started = ExecuteProcess(*app_, folder.c_str(), "NetFx64.exe", "/Q"); });
  ASSERT_TRUE(started);
  // Its end is already recorded: the call came back after the sleep.
  const std::vector<std::string> lines = recorder.Lines();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("start|" + program + "|" + folder + "|\"" + program + "\" /Q", lines[0]);
  EXPECT_EQ("end|" + program, lines[1]);
  EXPECT_NE(std::string::npos, Protocol().find("ExecuteProcess: (" + program + " /Q\n")) << Protocol();

  // Covers null arguments as well; error 2 is ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(ExecuteProcess(*app_, folder.c_str(), "missing.exe", nullptr));
  EXPECT_NE(std::string::npos, Protocol().find("ExecuteProcess: CreateProcessA failed err=2\n")) << Protocol();
}

TEST_F(ProcessStartTest, RunNonPrivStartsTheProgramInItsFolder) {
  RecorderLog recorder(tree_);
  const std::string program = recorder.Install("Program Files\\Mirelanta\\Mirelanta.exe");
  const std::string folder = tree_.Path("Program Files\\Mirelanta");

  RunNonPriv(*app_, folder.c_str(), "Mirelanta.exe");
  // RunNonPriv returns without waiting, so the log is read only after the end line has come.
  ASSERT_TRUE(recorder.WaitFor("end|")) << Protocol();
  EXPECT_EQ("start|" + program + "|" + folder + "|\"" + program + "\"", recorder.Lines()[0]);
  const std::string protocol = Protocol();
  EXPECT_NE(std::string::npos, protocol.find("Run Non-Priv: (" + folder + ") Mirelanta.exe\n")) << protocol;
  // The text stops before the way is named, since which of the three succeeds depends on the
  // machine and its shell.
  EXPECT_NE(std::string::npos, protocol.find("Run Non-Priv: started ")) << protocol;
}

TEST_F(ProcessStartTest, FailedShellOpenIsShownToTheUser) {
  std::vector<std::string> texts;
  {
    BoxAnswerer answerer;
    OpenHttp(*app_, tree_.Path("gone\\manual.html").c_str());
    texts = answerer.Texts();
  }
  ASSERT_EQ(1u, texts.size());
  EXPECT_NE(std::string::npos, texts[0].find(tree_.Path("gone\\manual.html"))) << texts[0];
  EXPECT_NE(std::string::npos, texts[0].find(": The specified")) << texts[0];
}

}  // namespace
}  // namespace setup_ns
