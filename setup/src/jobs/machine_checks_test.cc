#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "base/handles.h"
#include "base/registry.h"
#include "testing/copy_test_util.h"
#include "testing/recorder_test_util.h"
#include "setup/driver_steps.h"
#include "setup/registry_text.h"
#include "testing/setup_run.h"
#include "base/testing/process_start.h"
#include "base/testing/time_limits.h"

namespace setup_ns {
namespace {

constexpr char kCurrentVersion[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Puts a machine string value back as it was (or removes it) at the end.
class ValueRestorer {
 public:
  // Takes the old value at construction, so the test must not have written yet. A read that fails
  // counts as "no value", and the destructor then removes whatever the test left under that name.
  ValueRestorer(const char* key, const char* name) : key_(key), name_(name) {
    had_ = ReadWholeString(REGROOT_LOCAL_MACHINE, key, name, &value_);
  }
  // Touches the value only. A key made to hold it stays, which is why a test that also creates the
  // key pairs this class with KeyRestorer.
  ~ValueRestorer() {
    if (had_) {
      IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, key_.c_str(), name_.c_str(), value_.c_str());
    } else {
      IDL_RegisteryRemoveValue(REGROOT_LOCAL_MACHINE, key_.c_str(), name_.c_str());
    }
  }
  ValueRestorer(const ValueRestorer&) = delete;
  ValueRestorer& operator=(const ValueRestorer&) = delete;
  const std::string& value() const { return value_; }

 private:
  std::string key_;
  std::string name_;
  bool had_;
  std::string value_;
};

// Removes, at the end, the first key of the path that did not exist before.
class KeyRestorer {
 public:
  // Walks the path from its top, one part longer each time. With only "SOFTWARE" present,
  // "SOFTWARE\Korval\Mirelanta\1.0" stops at "SOFTWARE\Korval": the highest key the test will
  // create, and so the one whose removal also covers the parts below it.
  explicit KeyRestorer(const std::string& key) {
    for (size_t end = key.find('\\');; end = key.find('\\', end + 1)) {
      const std::string part = key.substr(0, end);
      HKEY opened = IDL_RegisteryOpenRead(REGROOT_LOCAL_MACHINE, part.c_str());
      if (opened == nullptr) {
        made_ = part;
        break;
      }
      IDL_RegisteryCloseKey(opened);
      // The last round has `end` at npos, where substr gives the whole path. Leaving here keeps
      // `end + 1` from wrapping to 0 and starting the search over.
      if (end == std::string::npos) break;
    }
  }
  ~KeyRestorer() {
    if (!made_.empty()) IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, made_.c_str(), 1);
  }
  KeyRestorer(const KeyRestorer&) = delete;
  KeyRestorer& operator=(const KeyRestorer&) = delete;

 private:
  // Empty when the whole path existed before; the destructor then removes nothing.
  std::string made_;
};

// A process the test started; ended at the latest when the test ends.
class TestProcess {
 public:
  // A failed start leaves `process_` null and `id_` 0: Running() and EndsWithin() both answer
  // false, and the destructor has nothing to end.
  explicit TestProcess(const std::string& program) {
    // The quotes keep a path with spaces in one piece. The text is a local string because the
    // start call takes a buffer it may write to.
    std::string command = "\"" + program + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    if (!StartTestProcess(nullptr, &command[0], FALSE, CREATE_NO_WINDOW, nullptr, &startup, &started))
      return;
    T_Handle thread(started.hThread);
    // Held for the object's whole life. While this handle is open the system does not give the
    // process id to another process, so `id()` stays unambiguous even after the process has ended.
    process_.reset(new T_Handle(started.hProcess));
    id_ = started.dwProcessId;
  }
  ~TestProcess() {
    if (process_) TerminateProcess(process_->get(), 1);
  }
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;

  DWORD id() const { return id_; }
  bool Running() const { return process_ && WaitForSingleObject(process_->get(), 0) == WAIT_TIMEOUT; }
  // False for a timeout as well as for a process that never started, so a failed start cannot pass
  // as an end.
  bool EndsWithin(DWORD milliseconds) const {
    return process_ && WaitForSingleObject(process_->get(), milliseconds) == WAIT_OBJECT_0;
  }

 private:
  std::unique_ptr<T_Handle> process_;
  DWORD id_ = 0;
};

// The processes of that name whose parent is `parent`.
std::vector<DWORD> ChildrenNamed(DWORD parent, const char* name) {
  std::vector<DWORD> found;
  T_FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32 entry = {};
  // Process32First fails unless the size is filled in beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID == parent && lstrcmpiA(entry.szExeFile, name) == 0)
      found.push_back(entry.th32ProcessID);
  }
  return found;
}

// Polls for up to 100 rounds of 50 ms, about five seconds, since a new process needs time to show
// its window. Passing the previous window to FindWindowExA moves on to the next top-level one;
// null ends a round.
bool HasVisibleWindowOf(DWORD process_id) {
  for (int i = 0; i < 100; ++i) {
    HWND window = nullptr;
    while ((window = FindWindowExA(nullptr, window, nullptr, nullptr)) != nullptr) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == process_id && IsWindowVisible(window)) return true;
    }
    Sleep(50);
  }
  return false;
}

class MachineChecksTest : public CopyTest {
 protected:
  void SetUp() override {
    CopyTest::SetUp();
    // The base SetUp must come first: the medium's path is built from `tree_`.
    SetVariableText(kVarSrcAppPath, tree_.Path("medium").c_str(), kCodePageSystem);
  }
};

TEST_F(MachineChecksTest, AdministratorRequesterShowsItsTextAsStored) {
  char program_files[MAX_PATH] = "";
  ASSERT_TRUE(IDL_RegisteryReadString(REGROOT_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir", program_files,
                                      sizeof(program_files)));
  EXPECT_TRUE(CanWriteProgramFiles());
  EXPECT_TRUE(CanWriteMachineRegistry());
  // The test items go again at once.
  EXPECT_EQ(-1, IDL_GetAttributes((std::string(program_files) + "\\korval-tst-item-korval").c_str()));
  EXPECT_FALSE(IDL_RegisteryOpenRead(REGROOT_LOCAL_MACHINE,
                                     "System\\CurrentControlSet\\Control\\korval-tst-item-korval"));
  {
    BoxAnswerer answerer;
    RunAdministratorTest(*app_);
    EXPECT_TRUE(answerer.Texts().empty());
  }

  // The number of the no-rights text, which machine_checks.cc keeps in a constant of its own. The
  // "%k1" in it must reach the requester unexpanded.
  SetVariableText(109, "No rights for %k1.", kCodePageUtf8);
  std::vector<std::string> texts;
  {
    ValueRestorer keep(kCurrentVersion, "ProgramFilesDir");
    // A file where the folder would have to be made.
    tree_.Write("blocked", "x");
    // The test folder would now lie below a plain file, so making it fails even for an
    // administrator.
    IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir",
                                   tree_.Path("blocked").c_str());
    EXPECT_FALSE(CanWriteProgramFiles());
    {
      BoxAnswerer answerer;
      RunAdministratorTest(*app_);
      texts = answerer.Texts();
    }
    // Without the value there is no folder to try, and the check answers false before it touches
    // the disk.
    IDL_RegisteryRemoveValue(REGROOT_LOCAL_MACHINE, kCurrentVersion, "ProgramFilesDir");
    EXPECT_FALSE(CanWriteProgramFiles());
  }
  EXPECT_EQ((std::vector<std::string>{"No rights for %k1.\n\nPlease run this setup in\n +++ Administrator +++ login."}),
            texts);
}

TEST_F(MachineChecksTest, BackgroundStudioEndsWithItsWatcherOnlyWhileUmiRuns) {
  RecorderLog recorder(tree_);
  const std::string umi = recorder.Install("editor\\umi.exe");
  const std::string studio = recorder.Install("editor\\studio.exe");
  const std::string watcher = recorder.Install("editor\\watchu.exe");
  // Keeps the recorders alive long enough to be looked for and ended.
  RecorderLog::Script("PROCESS_RECORDER_SLEEP_MS", "30000");
  RecorderLog::Script("PROCESS_RECORDER_CHILD", watcher);
  TestProcess background(studio);
  // Cleared once the studio has started, so that the processes started later do not bring a
  // watcher of their own.
  RecorderLog::Script("PROCESS_RECORDER_CHILD", "");
  ASSERT_TRUE(recorder.WaitFor("start|" + watcher));
  const std::vector<DWORD> watchers = ChildrenNamed(background.id(), "watchu.exe");
  ASSERT_EQ(1u, watchers.size());
  // Without umi.exe the studio is left alone.
  TerminateStudioProcesses();
  // Termination takes effect a little after the call, so an immediate look could miss a studio
  // that was wrongly ended.
  Sleep(200);
  EXPECT_TRUE(background.Running());
  TestProcess umi_process(umi);
  ASSERT_TRUE(recorder.WaitFor("start|" + umi));

  // Zero means a dry run: both messages appear, but the processes stay.
  SetVariableNumber(kVarDoModify, 0);
  TerminateStudioProcesses();
  EXPECT_TRUE(background.Running());
  EXPECT_NE(std::string::npos, Protocol().find("DRY: PinStudio will be terminated\n"));
  EXPECT_NE(std::string::npos, Protocol().find("DRY: terminate 'watchu.exe'\n"));

  SetVariableNumber(kVarDoModify, 1);
  TerminateStudioProcesses();
  EXPECT_TRUE(background.EndsWithin(test_limits::kAnswerMs));
  // The open fails when the watcher is already gone, which counts as ended just like a signalled
  // handle.
  T_Handle watcher_process(OpenProcess(SYNCHRONIZE, FALSE, watchers[0]));
  EXPECT_TRUE(!watcher_process || WaitForSingleObject(watcher_process.get(), test_limits::kAnswerMs) == WAIT_OBJECT_0);
  EXPECT_TRUE(umi_process.Running());
  EXPECT_NE(std::string::npos, Protocol().find("PinStudio will be terminated\n"));
  EXPECT_NE(std::string::npos, Protocol().find("terminate 'watchu.exe'\n"));

  // A studio the user sees is at work and stays.
  RecorderLog::Script("PROCESS_RECORDER_WINDOW", "1");
  TestProcess visible(studio);
  // The window has to be visible before the call. Until then this studio would count as a
  // background one, and umi.exe is still running.
  ASSERT_TRUE(HasVisibleWindowOf(visible.id()));
  TerminateStudioProcesses();
  Sleep(200);
  EXPECT_TRUE(visible.Running());
}

TEST_F(MachineChecksTest, DirectXInstallerRunsOnlyWhenTheProbeFails) {
  RecorderLog recorder(tree_);
  const struct {
    const char* medium;
    const char* probe;  // null: none
    std::vector<std::string> installers;
    const char* started;  // "<installer> <arguments>"; null: nothing
  } cases[] = {
      {"m1", SETUP_PROBE_MINUS_PATH, {"DXSETUP.exe", "dxwebsetup.exe"}, "DXSETUP.exe\" /silent"},
      {"m2", SETUP_PROBE_MINUS_PATH, {"dxwebsetup.exe"}, "dxwebsetup.exe\" /Q"},
      {"m3", SETUP_PROBE_ZERO_PATH, {"DXSETUP.exe"}, nullptr},
      {"m4", nullptr, {"DXSETUP.exe"}, nullptr},
      // The medium has no such folder: the current folder's is used.
      {"no-medium", SETUP_PROBE_MINUS_PATH, {"DXSETUP.exe"}, "DXSETUP.exe\" /silent"},
  };
  // The first installer takes its time: its end is recorded before the
  // check returns.
  RecorderLog::Script("PROCESS_RECORDER_SLEEP_MS", "1000");
  for (const auto& c : cases) {
    SetVariableText(kVarSrcAppPath, tree_.Path(c.medium).c_str(), kCodePageSystem);
    // In the last case the folder lies directly in the tree, where the relative "DirectX9\" finds
    // it once the medium's folder is missing.
    const std::string folder = std::string(c.medium) == "no-medium" ? "DirectX9" : std::string(c.medium) + "\\DirectX9";
    for (const std::string& installer : c.installers) recorder.Install(folder + "\\" + installer);
    if (c.probe != nullptr) CopyFileA(c.probe, tree_.Path(folder + "\\gpucheck64.dll").c_str(), FALSE);
    // The log grows over all cases, so each one counts only the lines added after this point.
    const size_t before = recorder.Lines().size();
    RunStartingStep([&] { EnsureDirectX9(*app_); });
    const std::vector<std::string> lines = recorder.Lines();
    if (c.started == nullptr) {
      EXPECT_EQ(before, lines.size()) << c.medium;
      continue;
    }
    // One start line and one end line. The end line being there already shows that the check
    // waited for the installer.
    ASSERT_EQ(before + 2, lines.size()) << c.medium << "\n" << Protocol();
    const std::string start = lines[before];
    // Tests that the line ends with the text: `DXSETUP.exe" /silent` has 20 characters, so its
    // last occurrence must begin 20 before the end. The quote in it closes the quoted program
    // path.
    EXPECT_EQ(start.size() - strlen(c.started), start.rfind(c.started)) << start;
    EXPECT_EQ(0u, lines[before + 1].find("end|")) << lines[before + 1];
    // One slow installer is enough to prove the waiting; the later cases run without the delay.
    RecorderLog::Script("PROCESS_RECORDER_SLEEP_MS", "");
  }
  EXPECT_NE(std::string::npos, Protocol().find("DirectX9c function failed\n"));

  // A dry run only says what it would start.
  SetVariableText(kVarSrcAppPath, tree_.Path("m1").c_str(), kCodePageSystem);
  SetVariableNumber(kVarDoModify, 0);
  const size_t before = recorder.Lines().size();
  EnsureDirectX9(*app_);
  EXPECT_EQ(before, recorder.Lines().size());
  EXPECT_NE(std::string::npos,
            Protocol().find("DRY: ExecuteProcess: (" + tree_.Path("m1\\DirectX9") + "\\DXSETUP.exe /silent\n"));
}

// The check reads the file name of the running program, so each case runs a renamed copy of this
// test program as a child and takes the answer from its exit code. Case and extension do not
// count: "Uninstall.exe" matches "UNINSTALL.bin".
TEST_F(MachineChecksTest, UninstallerIsKnownByItsNameAlsoUnderTheShortForm) {
  char own[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, own, sizeof(own));
  const struct {
    const char* started_as;
    const char* uninstaller;
    int expected;  // exit code: 0 counts as the uninstaller
  } cases[] = {
      {"UNINSTAL.EXE", "uninstall.exe", 0},
      {"Uninstall.exe", "UNINSTALL.bin", 0},
      {"setup.exe", "uninstall.exe", 1},
      {"uninstall.exe", "remove.exe", 1},
  };
  for (const auto& c : cases) {
    const std::string folder = tree_.MakeDir(std::string("run-") + c.started_as);
    const std::string copy = folder + "\\" + c.started_as;
    // FALSE allows overwriting: "Uninstall.exe" and "uninstall.exe" name the same folder and file
    // on a file system that ignores case.
    ASSERT_TRUE(CopyFileA(own, copy.c_str(), FALSE));
    EXPECT_EQ(c.expected, RunProgram(copy, std::string(kUninstallerNameChildSwitch) + " " + c.uninstaller, folder))
        << c.started_as << " / " << c.uninstaller;
  }
}

TEST_F(MachineChecksTest, RestartCopiesTheUninstallerIntoANewFolderOfItsOwn) {
  RecorderLog recorder(tree_);
  const std::string installed = tree_.MakeDir("Program Files\\Mirelanta");
  recorder.Install("Program Files\\Mirelanta\\uninstall.exe");
  const char kProductKey[] = "SOFTWARE\\Korval\\Mirelanta\\1.0";
  // Declared before the value's guard and so destroyed after it: the value is put back first, then
  // the key goes if the test made it.
  KeyRestorer keep_key(kProductKey);
  ValueRestorer keep(kProductKey, "path");
  ASSERT_TRUE(IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, kProductKey, "path", installed.c_str()));
  char temp[MAX_PATH] = "";
  GetTempPathA(sizeof(temp), temp);

  std::vector<std::string> copies;
  for (int run = 0; run < 2; ++run) {
    // Being silent, the program waits for the copy and passes on its exit code, so 0 here speaks
    // for both.
    EXPECT_EQ(0, RunProgram(SETUP_EXE_PATH, "SPCP DRY SILENT", tree_.MakeDir("run")));
    ASSERT_TRUE(recorder.WaitFor("end|")) << run;
    // Wait for this run's start line.
    std::vector<std::string> lines;
    // The log still holds the first run's "end|" in the second round, so only the count shows that
    // this run is complete: 2 lines after the first run, 4 after the second. Gives up after about
    // five seconds.
    for (int i = 0; i < 100 && (lines = recorder.Lines()).size() < static_cast<size_t>(2 * run + 2); ++i) Sleep(50);
    ASSERT_EQ(static_cast<size_t>(2 * run + 2), lines.size());
    const std::string start = lines[2 * run];
    const size_t path_end = start.find('|', 6);
    // The line reads "start|<path>|<arguments>"; the path begins after the six characters of
    // "start|".
    const std::string copy = start.substr(6, path_end - 6);
    EXPECT_EQ(0u, copy.find(std::string(temp) + "korval-uninstall-")) << copy;
    EXPECT_EQ(copy.size() - strlen("\\uninstall.exe"), copy.rfind("\\uninstall.exe")) << copy;
    // The switches come in the order the program appends them, silent before dry, whatever their
    // order on its own command line.
    const std::string tail = "PATHVERSION \"1.0\" MAINNAME \"Mirelanta\" uninstall silent dry";
    EXPECT_EQ(start.size() - tail.size(), start.rfind(tail)) << start;
    copies.push_back(copy);
  }
  ASSERT_EQ(2u, copies.size());
  // Compares the folders alone, as the file name is the same in both runs.
  EXPECT_NE(copies[0].substr(0, copies[0].rfind('\\')), copies[1].substr(0, copies[1].rfind('\\')));
  // The second run removed the first run's folder.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(copies[0].c_str()));
  // No later run follows to clear away the second folder, so the test does it.
  IDL_DeleteAll(copies[1].substr(0, copies[1].rfind('\\')).c_str());
}

}  // namespace
}  // namespace setup_ns
