// A removal that meets a file a program holds: asked again, or left for the
// next restart.
#include "setup/pending_removal.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include "base/paths.h"
#include "base/registry.h"
#include "setup/jobs.h"
#include "setup/run_journal.h"
#include "setup/run_outcome.h"
#include "setup/texts.h"
#include "testing/setup_test_util.h"

namespace setup_ns {
namespace {

constexpr char kSessionManager[] = "System\\CurrentControlSet\\Control\\Session Manager";

class PendingRemovalTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    app_ = NewSetupApplication();
    ASSERT_TRUE(app_);
    SetVariableNumber(kVarDoModify, 1);
    StoreTextTable(EnglishWizardTexts());
    ResetRunOutcome();
    tree_.Write("product\\a.txt", "a");
    tree_.Write("product\\sub\\held.txt", "held");
    held_ = CreateFileA(tree_.Path("product\\sub\\held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                        nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held_);
  }
  void TearDown() override {
    if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
    ResetRunOutcome();
    app_.Release();
    SetupTest::TearDown();
  }
  void Remove() {
    SetupJobHolder job = NewRemovePathJob(*app_, "t", tree_.Path("product").c_str(), 1, nullptr);
    SilentProgress progress;
    EXPECT_TRUE(job->Run(progress));
  }
  // The system's list of what goes at the next restart, as one text.
  static std::string Pending() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "";
    char data[65536] = "";
    DWORD size = sizeof(data) - 2;
    RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    std::string text(data, size);
    for (char& c : text)
      if (c == '\0') c = '|';
    return text;
  }

  // The system's list as the test found it: a list the test made goes.
  static void ForgetPending(const std::string& before) {
    if (!before.empty()) return;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueA(key, "PendingFileRenameOperations");
      RegCloseKey(key);
    }
  }

  SetupApplicationHolder app_;
  HANDLE held_ = INVALID_HANDLE_VALUE;
};

// The user closes the program when asked (the test lets the file go and
// answers OK): the next try takes everything, nothing waits for a restart.
TEST_F(PendingRemovalTest, AskedUserClosesTheProgramAndTheRemovalEnds) {
  std::atomic<bool> stop{false};
  std::atomic<int> asked{0};
  const DWORD thread = GetCurrentThreadId();
  std::pair<HANDLE*, std::atomic<int>*> state(&held_, &asked);
  std::thread answerer([&] {
    while (!stop) {
      EnumThreadWindows(
          thread,
          [](HWND window, LPARAM context) -> BOOL {
            auto* state = reinterpret_cast<std::pair<HANDLE*, std::atomic<int>*>*>(context);
            char name[16] = "";
            GetClassNameA(window, name, sizeof(name));
            if (std::string(name) != "#32770" || !IsWindowVisible(window) || GetPropA(window, "answered")) return TRUE;
            SetPropA(window, "answered", reinterpret_cast<HANDLE>(1));
            CloseHandle(*state->first);
            *state->first = INVALID_HANDLE_VALUE;
            ++*state->second;
            PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(window, IDOK)));
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&state));
      Sleep(10);
    }
  });
  Remove();
  stop = true;
  answerer.join();
  EXPECT_EQ(1, asked.load());
  EXPECT_FALSE(tree_.Exists("product"));
  EXPECT_FALSE(IsRestartNeeded());
  EXPECT_EQ(std::string::npos, Pending().find(tree_.Path("product"))) << Pending();
}

// Unattended, nothing is asked: what is held waits for the restart, with
// the folders it lies in, and the rest goes now.
TEST_F(PendingRemovalTest, UnattendedHeldFileWaitsForTheRestart) {
  const std::string before = Pending();
  Switches().silent = true;
  Remove();
  EXPECT_FALSE(tree_.Exists("product\\a.txt"));
  EXPECT_TRUE(tree_.Exists("product\\sub\\held.txt"));
  EXPECT_TRUE(IsRestartNeeded());
  const std::string pending = Pending();
  const size_t file = pending.find(tree_.Path("product\\sub\\held.txt"));
  const size_t sub = pending.find(tree_.Path("product\\sub") + "|");
  const size_t top = pending.find(tree_.Path("product") + "|");
  EXPECT_NE(std::string::npos, file) << pending;
  EXPECT_LT(file, sub) << pending;  // the file before the folders it lies in
  EXPECT_LT(sub, top) << pending;
  EXPECT_NE(std::string::npos, Protocol().find("In use, removed at the next restart: \"" +
                                               tree_.Path("product\\sub\\held.txt") + "\"\n"));
  // The key of a product whose files wait stays until that restart.
  EXPECT_TRUE(DeferKeyRemoval("SOFTWARE\\KorvalTest\\Pending"));
  char command[512] = "";
  EXPECT_TRUE(IDL_RegisteryReadString(REGROOT_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                                      "SOFTWARE\\KorvalTest\\Pending", command, sizeof(command)));
  EXPECT_EQ("reg.exe delete \"HKLM\\SOFTWARE\\KorvalTest\\Pending\" /f", std::string(command));
  IDL_RegisteryRemoveValue(REGROOT_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                           "SOFTWARE\\KorvalTest\\Pending");
  // The test's entries leave the system's list as they found it.
  ForgetPending(before);
}

// A product folder that holds paths beyond what the narrow file calls reach
// (Wine makes them where Windows refuses): the uninstall's removal and a
// failed run's take-back each remove it whole, and neither leaves a file or
// folder for the restart, as if something held it.
TEST_F(PendingRemovalTest, PathsBeyondTheNarrowCallsGoWholeAndNothingIsCalledInUse) {
  CloseHandle(held_);
  held_ = INVALID_HANDLE_VALUE;
  const std::string before = Pending();
  Switches().silent = true;
  const auto wide = [](const std::string& text) {
    std::wstring result(text.size(), L'\0');
    result.resize(static_cast<size_t>(
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &result[0],
                            static_cast<int>(result.size()))));
    return result;
  };
  // A take-back removes what its run noted: every folder and file made
  // here is noted as a run's copy notes them.
  const auto make_deep = [&](bool noted) {
    std::string narrow = tree_.Path("product");
    std::wstring at = L"\\\\?\\" + wide(narrow);
    CreateDirectoryW(at.c_str(), nullptr);
    for (char letter : {'d', 'e', 'f', 'g'}) {
      narrow += "\\" + std::string(80, letter);
      at += L"\\" + std::wstring(80, static_cast<wchar_t>(letter));
      if (noted) NoteFolderMake(narrow.c_str());
      ASSERT_TRUE(CreateDirectoryW(at.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
      const HANDLE file = CreateFileW((at + L"\\file.dll").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                      nullptr);
      ASSERT_NE(INVALID_HANDLE_VALUE, file);
      CloseHandle(file);
      if (noted) NoteFileMade((narrow + "\\file.dll").c_str());
    }
    // Well beyond MAX_PATH, deepest file included.
    ASSERT_GT(at.size(), 300u);
  };
  for (const bool take_back : {false, true}) {
    SCOPED_TRACE(take_back ? "take-back" : "uninstall");
    ResetRunOutcome();
    if (take_back) {
      // The run notes the folder just before it makes it.
      Remove();
      ASSERT_FALSE(tree_.Exists("product"));
      OpenRunJournal();
      NoteFolderMake(tree_.Path("product").c_str());
    }
    make_deep(take_back);
    const size_t mark = Protocol().size();
    if (take_back) {
      EXPECT_EQ(0, TakeBackNotedChanges(nullptr));
      CloseRunJournal();
    } else {
      Remove();
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((L"\\\\?\\" + wide(tree_.Path("product"))).c_str()));
    EXPECT_FALSE(IsRestartNeeded());
    EXPECT_FALSE(IsRemovalFailed());
    EXPECT_EQ(before, Pending());
    EXPECT_EQ(std::string::npos, Protocol().find("In use", mark)) << Protocol().substr(mark);
    EXPECT_EQ(std::string::npos, Protocol().find("Cannot", mark)) << Protocol().substr(mark);
  }
  ForgetPending(before);
}

// An install of the same product before that restart keeps what it installs
// from it: the held file, the folders above it and the product's keys leave
// the restart's lists, each said in the protocol; what another program left
// for the restart stays.
TEST_F(PendingRemovalTest, InstallKeepsWhatItInstallsFromTheRestart) {
  const std::string before = Pending();
  Switches().silent = true;
  Remove();
  ASSERT_TRUE(IsRestartNeeded());
  const std::string foreign = tree_.Write("foreign.txt", "f");
  ASSERT_TRUE(MoveFileExA(foreign.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  constexpr char kRunOnce[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
  ASSERT_TRUE(DeferKeyRemoval("SOFTWARE\\KorvalTest\\Pending"));
  ASSERT_TRUE(DeferKeyRemoval("SOFTWARE\\KorvalTest\\Other"));

  ReadPendingRemovals();
  KeepFromPendingRemoval(tree_.Path("product\\sub\\held.txt").c_str());
  KeepKeyFromPendingRemoval("SOFTWARE\\KorvalTest\\Pending");
  const std::string pending = Pending();
  EXPECT_EQ(std::string::npos, pending.find(tree_.Path("product"))) << pending;
  EXPECT_NE(std::string::npos, pending.find(foreign)) << pending;
  EXPECT_EQ(0, IDL_RegisteryValueType(REGROOT_LOCAL_MACHINE, kRunOnce, "SOFTWARE\\KorvalTest\\Pending"));
  EXPECT_NE(0, IDL_RegisteryValueType(REGROOT_LOCAL_MACHINE, kRunOnce, "SOFTWARE\\KorvalTest\\Other"));
  for (const std::string& kept : {tree_.Path("product\\sub\\held.txt"), tree_.Path("product\\sub"),
                                  tree_.Path("product")}) {
    EXPECT_NE(std::string::npos, Protocol().find("Kept from the removal at the next restart: \"" + kept + "\"\n"))
        << kept;
  }
  EXPECT_NE(std::string::npos,
            Protocol().find("Kept from the removal at the next restart: HKLM\\SOFTWARE\\KorvalTest\\Pending\n"));

  // The test's entries leave the system's lists as they found them.
  IDL_RegisteryRemoveValue(REGROOT_LOCAL_MACHINE, kRunOnce, "SOFTWARE\\KorvalTest\\Other");
  ForgetPending(before);
}

// The installed uninstaller's folder goes once it has ended, unless it holds
// what waits for the restart: then it waits for the restart too, at once,
// not after the time the uninstaller is given to end.
TEST_F(PendingRemovalTest, StarterFolderHoldingARestartItemIsNotAwaited) {
  const std::string before = Pending();
  char own[MAX_PATH] = "";
  ASSERT_NE(0u, GetModuleFileNameA(nullptr, own, sizeof(own)));
  const std::string name = IDL_FilePart(own);
  SetVariableText(kVarDstEnterAppPath, tree_.Path("product").c_str(), kCodePageSystem);
  SetVariableText(kVarUninstallerName, name.c_str(), kCodePageSystem);
  tree_.Write("product\\" + name, "starter");
  Switches().silent = true;
  Remove();
  EXPECT_NE(std::string::npos,
            Protocol().find("Removed once the uninstaller has ended: \"" + tree_.Path("product") + "\"\n"))
      << Protocol();
  const DWORD started = GetTickCount();
  FinishAfterStarter();
  const DWORD waited = GetTickCount() - started;
  EXPECT_LT(waited, 10000u) << "the uninstaller's end was awaited for a folder that cannot go before the restart";
  EXPECT_NE(std::string::npos,
            Protocol().find("In use, removed at the next restart: \"" + tree_.Path("product") + "\"\n"))
      << Protocol();
  const std::string pending = Pending();
  const size_t sub = pending.find(tree_.Path("product\\sub") + "|");
  const size_t top = pending.find(tree_.Path("product") + "|");
  EXPECT_NE(std::string::npos, top) << pending;
  EXPECT_LT(sub, top) << pending;  // the folder after what it holds

  std::string result = own;
  result.resize(static_cast<size_t>(IDL_FilePart(own) - own));
  DeleteFileA((result + kUninstallResultFile).c_str());
  ForgetPending(before);
}

}  // namespace
}  // namespace setup_ns
