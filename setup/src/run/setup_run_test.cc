// The setup program as a user starts it, in a folder of its own.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "base/crashreport.h"
#include "base/testing/test_tree.h"
#include "setup/run_guard.h"
#include "setup/run_outcome.h"
#include "setup/setup_protocol.h"
#include "testing/setup_run.h"
#include "testing/wizard_driver.h"

namespace setup_ns {
namespace {

// Starts the setup program, or the test program itself, as a child process and judges it from
// outside, by its exit code and the protocol text it leaves. Where a window is expected, a
// WizardDriver is set up before RunProgram and its Wait is checked afterwards, because RunProgram
// comes back with the exit code, when the window is already gone. The fixture's tree_ supplies the
// folder a run starts in. A protocol in the temporary folder would outlive a test and redirect the
// next run's output, so the fixture insists that it is absent first and deletes it afterwards.
const std::string kSetupExe = std::string("Z:") + SETUP_EXE_PATH;

std::string TempProtocolPath() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof(temp), temp);
  // GetTempPathA ends its result with a backslash, so the file name follows directly.
  return std::string(temp) + kProtocolFileName;
}

// The run numbers of the start and exit frames, in order.
std::vector<std::string> FrameNumbers(const std::string& protocol) {
  std::vector<std::string> numbers;
  // The two openings share a non-capturing group, so group 1 is the number for either frame:
  // "---------- exit [1a2f]" gives "1a2f". Upper-case hex digits would not match.
  const std::regex frame("(?:Start installer 64bit \\[|---------- exit \\[)([0-9a-f]+)\\]");
  for (std::sregex_iterator at(protocol.begin(), protocol.end(), frame), end; at != end; ++at)
    numbers.push_back((*at)[1]);
  return numbers;
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SetupRunTest : public ::testing::Test {
 protected:
  // With a protocol left here, a run would continue that one and write none in its current folder.
  // A failure skips the test's body, but TearDown still runs and deletes the file.
  void SetUp() override { ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(TempProtocolPath().c_str())); }
  void TearDown() override { DeleteFileA(TempProtocolPath().c_str()); }

  TestTree tree_;
};

TEST_F(SetupRunTest, InstallRunWritesItsFramedProtocolInTheCurrentFolder) {
  WizardDriver closer(kAnyWizardCaption, {"close"});
  // A wizard closed before its jobs ran: cancelled.
  ASSERT_EQ(kExitCancelled, RunProgram(kSetupExe, "INSTALL LAGID 49 PRODUCTVERSION \"4.0.288\"", tree_.root()));
  EXPECT_EQ(0, closer.Wait()) << "no wizard came";
  const std::string protocol = tree_.Read(kProtocolFileName);
  // 45 bytes: 3 of UTF-8 signature, form feed and newline, 16 plus signs, and 24 from the blank to
  // the bracket. The run number after it differs between runs.
  EXPECT_EQ(std::string("\xEF\xBB\xBF\x0C\x0A++++++++++++++++ Start installer 64bit ["), protocol.substr(0, 45));
  const std::vector<std::string> frames = FrameNumbers(protocol);
  ASSERT_EQ(2u, frames.size());
  EXPECT_EQ(frames[0], frames[1]);
  EXPECT_TRUE(Holds(protocol, "\n$VER: test 65.42.284 (03.11.2020)\nCurDir: \"" + tree_.root() + "\"\n"));
  EXPECT_TRUE(Holds(protocol, "CLI: \"" + kSetupExe + "\" INSTALL LAGID 49 PRODUCTVERSION \"4.0.288\"\n"));
  EXPECT_TRUE(Holds(protocol, "\nList of variables:\n 1              ProductName {Mirelanta}\n"));
  // The stored text comes first, then its expansion: %k63 gives Mirelanta and %k60 gives the
  // 4.0.288 of the command line.
  EXPECT_TRUE(Holds(protocol, " 5        ProductAndVersion {%k63 64bit [%k60]} -> {Mirelanta 64bit [4.0.288]}\n"));
  EXPECT_TRUE(Holds(protocol, "13              InstallMode [1, 0x1]\n14                 DoModify [1, 0x1]\n"));
  EXPECT_TRUE(Holds(protocol, "Using german language [german is system-language]\n"));
  EXPECT_TRUE(Holds(protocol, "\n---------- exit [" + frames[1] + "] ----------\n\n\n\n"));
}

TEST_F(SetupRunTest, ProtocolInTheTemporaryFolderIsContinued) {
  // Binary mode keeps "\n" a single byte; the comparison below is made byte for byte.
  FILE* old = fopen(TempProtocolPath().c_str(), "wb");
  ASSERT_NE(nullptr, old);
  fputs("\xEF\xBB\xBFold run\n", old);
  fclose(old);
  WizardDriver closer(kAnyWizardCaption, {"close"});
  ASSERT_EQ(kExitCancelled, RunProgram(kSetupExe, "INSTALL", tree_.root()));
  EXPECT_EQ(0, closer.Wait()) << "no wizard came";
  EXPECT_FALSE(tree_.Exists(kProtocolFileName));
  FILE* file = fopen(TempProtocolPath().c_str(), "rb");
  ASSERT_NE(nullptr, file);
  std::string protocol;
  char block[4096];
  for (size_t got; (got = fread(block, 1, sizeof(block), file)) > 0;) protocol.append(block, got);
  fclose(file);
  // Position 0 means the old text still opens the file. The new frame follows it directly, without
  // a second UTF-8 signature.
  EXPECT_EQ(0u, protocol.find("\xEF\xBB\xBFold run\n\f\n++++++++++++++++ Start installer 64bit ["));
  EXPECT_EQ(2u, FrameNumbers(protocol).size());
}

// An "ops.txt" only beside the program makes its folder the current one, so
// that relative paths resolve there; the command line still comes last.
TEST_F(SetupRunTest, ArgsFileBesideTheProgramMakesItsFolderCurrent) {
  const std::string program = tree_.Path("package\\mirelanta-setup.exe");
  tree_.MakeDir("package");
  tree_.MakeDir("work");
  ASSERT_TRUE(CopyFileA(kSetupExe.c_str(), program.c_str(), FALSE));
  // Both files set PATHVERSION, and the script's 4.0 wins over this 3.0. PRODUCTVERSION 4.0.1 from
  // the script in turn loses to the command line's 4.0.2.
  tree_.Write("package\\ops.txt", "PRODUCTNAME \"Package Product\"\nPATHVERSION 3.0\n");
  tree_.Write("package\\script.txt", "PATHVERSION 4.0\nPRODUCTVERSION 4.0.1\n");
  WizardDriver closer(kAnyWizardCaption, {"close"});
  ASSERT_EQ(kExitCancelled, RunProgram(program, "SCRIPT script.txt PRODUCTVERSION 4.0.2", tree_.Path("work")));
  EXPECT_EQ(0, closer.Wait()) << "no wizard came";
  // The protocol stays in the folder the run started in, although the run then changes to
  // "package".
  const std::string protocol = tree_.Read("work\\mirelanta-protocol.txt");
  EXPECT_TRUE(Holds(protocol, "Change dir to \"" + tree_.Path("package") + "\"\n"));
  EXPECT_TRUE(Holds(protocol, "63          ViewProductName {Package Product}\n"));
  EXPECT_TRUE(Holds(protocol, " 4              PathVersion {4.0}\n"));
  EXPECT_TRUE(Holds(protocol, "60           ProductVersion {4.0.2}\n"));
}

// While another setup of the product runs, a run changes nothing: an
// unattended one opens no window and a wizard run says why in a box; both
// end with the installers' code for it, and the protocol says so.
TEST_F(SetupRunTest, RunBesideAnotherSetupChangesNothingAndSaysWhy) {
  // Held by the test's own process until the end of the body, so both runs below meet it. The two
  // names must be the ones the setup builds its guard from.
  RunGuard other(RunGuardName("Korval", "Mirelanta"));
  ASSERT_EQ(RunGuard::Outcome::kHeld, other.Take());
  const std::string why = "Another setup of Mirelanta is running on this computer.";

  EXPECT_EQ(kExitAnotherRun, RunProgram(kSetupExe, "INSTALL SILENT", tree_.root()));
  std::string protocol = tree_.Read(kProtocolFileName);
  EXPECT_TRUE(Holds(protocol, "Another setup of Mirelanta is running: this run changes nothing\n")) << protocol;
  EXPECT_TRUE(Holds(protocol, why)) << protocol;
  // The install flow logs this line when it goes silent, so its absence shows that the run ended
  // before that.
  EXPECT_FALSE(Holds(protocol, "Use silent mode")) << protocol;
  EXPECT_TRUE(Holds(protocol, "Exit code 1618\n")) << protocol;

  WizardDriver box("Mirelanta", {"text:" + why, "press:OK"});
  EXPECT_EQ(kExitAnotherRun, RunProgram(kSetupExe, "UNINSTALL", tree_.root()));
  EXPECT_EQ(0, box.Wait()) << "no box came";
  protocol = tree_.Read(kProtocolFileName);
  // One form feed opens each run's start frame: two of them mean that the second run continued the
  // first one's protocol.
  EXPECT_EQ(2u, std::count(protocol.begin(), protocol.end(), '\f'));
  EXPECT_FALSE(Holds(protocol, "View Page")) << protocol;
}

std::vector<std::string> DumpsOf(const std::string& program_name) {
  char folder[MAX_PATH] = "";
  SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
  const std::string dumps = std::string(folder) + "\\Korval\\CrashReport\\";
  std::vector<std::string> found;
  WIN32_FIND_DATAA data;
  T_FindHandle search(FindFirstFileA((dumps + program_name + "-*.dmp").c_str(), &data));
  if (search.valid()) {
    // FindFirstFileA has already delivered the first match, so it is taken before the next is
    // asked for. The matches are bare names and need the folder put in front.
    do found.push_back(dumps + data.cFileName);
    while (FindNextFileA(search.get(), &data));
  }
  return found;
}

// A run that faults is reported by the crash reporter (silently, without a
// DumpMode value: only the dump) and ends the program with 1; the protocol
// keeps its start frame and gets no exit frame.
TEST_F(SetupRunTest, FaultingRunAnswersOneAndWritesADump) {
  ASSERT_EQ(2u, ReadDumpMode()) << "a DumpMode value is set in this prefix";
  // Dumps of earlier runs would spoil the count of one below.
  for (const std::string& dump : DumpsOf("setup_tests")) DeleteFileA(dump.c_str());
  // The test program starts itself with a switch that makes the child fault, which is why the dump
  // carries the name "setup_tests".
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof(self));
  EXPECT_EQ(1, RunProgram(self, kFaultChildSwitch, tree_.root()));
  const std::vector<std::string> dumps = DumpsOf("setup_tests");
  EXPECT_EQ(1u, dumps.size());
  for (const std::string& dump : dumps) DeleteFileA(dump.c_str());
  const std::string protocol = tree_.Read(kProtocolFileName);
  EXPECT_EQ(1u, FrameNumbers(protocol).size());
  EXPECT_FALSE(Holds(protocol, "Stop installer"));
}

}  // namespace
}  // namespace setup_ns
