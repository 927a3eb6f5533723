#include "setup/setup_protocol.h"

#include <windows.h>

#include <string>

#include "testing/setup_test_util.h"

namespace setup_ns {
namespace {

// Counts the texts sent to the debugger: OutputDebugStringA raises
// DBG_PRINTEXCEPTION_C in the calling process, seen first by a vectored
// handler.
class DebuggerTexts {
 public:
  DebuggerTexts() : handler_(AddVectoredExceptionHandler(1, Count)) { count_ = 0; }
  ~DebuggerTexts() { RemoveVectoredExceptionHandler(handler_); }
  DebuggerTexts(const DebuggerTexts&) = delete;
  DebuggerTexts& operator=(const DebuggerTexts&) = delete;
  static int count() { return count_; }

 private:
  static LONG CALLBACK Count(EXCEPTION_POINTERS* pointers) {
    if (pointers->ExceptionRecord->ExceptionCode == DBG_PRINTEXCEPTION_C) ++count_;
    return EXCEPTION_CONTINUE_SEARCH;
  }
  static inline int count_ = 0;
  void* handler_;
};

class SetupProtocolTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    SetVariableText(kVarSysUsrAppDataPath, tree_.Path("user").c_str(), kCodePageSystem);
    SetVariableText(kVarProductName, "Mirelanta", kCodePageUtf8);
    SetVariableText(kVarPathVersion, "4.0", kCodePageUtf8);
    SetVariableText(kVarProductFolderName, "%k1-%k4", kCodePageUtf8);
  }
  std::string Collected() const { return tree_.Read("user\\Korval\\Mirelanta-4.0\\protocol.txt"); }
};

// A run that knows its install folder ends with its protocol appended to the
// user's product folder and removed from where it was written.
TEST_F(SetupProtocolTest, CloseAppendsToTheUserProductFolder) {
  tree_.Write("user\\Korval\\Mirelanta-4.0\\protocol.txt", "earlier run\n");
  ProtocolPrint("", "this run\n");
  EXPECT_TRUE(SetProtocolCopyTarget());
  CloseProtocol();
  EXPECT_EQ("earlier run\n", Collected()) << "no target without an install folder";
  EXPECT_TRUE(tree_.Exists("protocol.txt"));
  TheProtocol()->file_output = true;
  SetVariableText(kVarDstEnterAppPath, "C:\\Program Files\\Korval\\Mirelanta-4.0", kCodePageSystem);
  EXPECT_TRUE(SetProtocolCopyTarget());
  CloseProtocol();
  const std::string collected = Collected();
  EXPECT_EQ(0u, collected.find("earlier run\nthis run\n\nStop installer ... "));
  EXPECT_NE(std::string::npos, collected.find("Copy Protocol to \"" +
                               tree_.Path("user\\Korval\\Mirelanta-4.0\\protocol.txt") + "\"\n\nStop installer ... "));
  EXPECT_NE(std::string::npos, collected.find("\n---------- exit ["));
  EXPECT_FALSE(tree_.Exists("protocol.txt"));
}

// The installed uninstaller reads the install folder from the product key
// without taking it as variable 19: wherever it was started (a control
// panel's process starts it in the system folder), its protocol goes too.
TEST_F(SetupProtocolTest, RunThatReadTheInstalledFolderAppendsFromWhereverItStarted) {
  tree_.Write("user\\Korval\\Mirelanta-4.0\\protocol.txt", "earlier run\n");
  ProtocolPrint("", "this run\n");
  NoteInstallFolderKnown();
  EXPECT_TRUE(SetProtocolCopyTarget());
  CloseProtocol();
  EXPECT_EQ(0u, Collected().find("earlier run\nthis run\n"));
  EXPECT_FALSE(tree_.Exists("protocol.txt"));
  // The next run starts without the mark.
  const uint32_t encoding = TheProtocol()->encoding;
  OpenProtocol(tree_.Path("next.txt").c_str(), "version 4.0");
  ProtocolPrint("", "next run\n");
  EXPECT_TRUE(SetProtocolCopyTarget());
  CloseProtocol();
  TheProtocol()->encoding = encoding;
  EXPECT_TRUE(tree_.Exists("next.txt"));
  EXPECT_EQ(std::string::npos, Collected().find("next run"));
}

TEST_F(SetupProtocolTest, AbortAppendsWithoutAnInstallFolder) {
  ProtocolPrint("", "this run\n");
  AbortProtocol();
  EXPECT_EQ("this run\n\nAbort installer ... ", Collected());
  EXPECT_FALSE(tree_.Exists("protocol.txt"));
}

TEST_F(SetupProtocolTest, DumpShowsTextsExpansionsAndNumbers) {
  SetVariableText(kVarViewProductName, "%k1", kCodePageUtf8);
  SetVariableText(kVarSrcAppPath, "current", kCodePageUtf8);
  SetVariableNumber(kVarDstAppSize, 314572800);
  SetVariableNumber(kVarInstallMode, 0);
  DumpVariables();
  EXPECT_EQ(
      "\nList of variables:\n"
      " 1              ProductName {Mirelanta}\n"
      "63          ViewProductName {%k1} -> {Mirelanta}\n"
      " 4              PathVersion {4.0}\n"
      "10               DstAppSize [314.572.800, 0x12c00000]\n"
      "18               SrcAppPath {current}\n"
      "90        SysUsrAppDataPath {" +
          tree_.Path("user") + "}\n\n\n",
      Protocol());
}

// The run's protocol goes to its file only: the process starts with the
// debugger copy on, and the run switches it off.
TEST_F(SetupProtocolTest, RunProtocolSendsNothingToTheDebugger) {
  TheProtocol()->debugger_output = true;
  const uint32_t encoding = TheProtocol()->encoding;
  const DebuggerTexts texts;
  OpenProtocol(tree_.Path("run-protocol.txt").c_str(), "version 4.0");
  ProtocolPrint("", "Copy %s\n", "a.dll");
  const int sent = DebuggerTexts::count();
  // The other tests' files have no byte-order mark.
  TheProtocol()->encoding = encoding;
  EXPECT_EQ(0, sent);
  EXPECT_NE(std::string::npos, tree_.Read("run-protocol.txt").find("version 4.0\n")) << "the file still has it";
  EXPECT_NE(std::string::npos, tree_.Read("run-protocol.txt").find("Copy a.dll\n"));
}

}  // namespace
}  // namespace setup_ns
