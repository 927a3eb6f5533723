// A job list that installs the product key, the Add/Remove Programs entry and
// a user value, read back through Wine's own registry and uninstaller tools,
// and removed again by the uninstall's jobs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/handles.h"
#include "base/paths.h"
#include "base/registry.h"
#include "setup/copy_job.h"
#include "setup/jobs.h"
#include "setup/processing.h"
#include "setup/product_key.h"
#include "setup/run_journal.h"
#include "setup/run_outcome.h"
#include "setup/texts.h"
#include "setup/uninstall_entry.h"
#include "testing/setup_test_util.h"
#include "testing/tool_test_util.h"

namespace setup_ns {
namespace {

constexpr char kEntry[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korval-Mirelanta-1.0";
constexpr char kUserKey[] = "Software\\Korval\\setup-script-test";

// "reg export" of a key as text ("<none>" when the key is missing).
std::string Export(const TestTree& tree, const std::string& key) {
  const std::string file = tree.Path("export.reg");
  DeleteFileA(file.c_str());
  int code = 0;
  RunTool("reg.exe export \"" + key + "\" \"" + file + "\" /y", &code);
  if (code != 0) return "<none>";
  const std::string bytes = tree.Read("export.reg");
  // UTF-16 with a byte-order mark.
  std::wstring wide(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
  std::string text(wide.size() * 3 + 1, '\0');
  text.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                      &text[0], static_cast<int>(text.size()), nullptr, nullptr)));
  return text;
}

std::vector<std::string> ValueNames(const std::string& query) {
  std::vector<std::string> names;
  size_t at = 0;
  while ((at = query.find("\n    ", at)) != std::string::npos) {
    at += 5;
    const size_t end = query.find("    REG_", at);
    if (end == std::string::npos) break;
    names.push_back(query.substr(at, end - at));
  }
  return names;
}

std::string ValueOf(const std::string& query, const std::string& name) {
  const size_t at = query.find("\n    " + name + "    REG_");
  if (at == std::string::npos) return "<missing>";
  const size_t start = query.find("    ", query.find("REG_", at)) + 4;
  return query.substr(start, query.find_first_of("\r\n", start) - start);
}

class ScriptTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    app_ = NewSetupApplication();
    ASSERT_TRUE(app_);
    SetDefaultVariables();
    StoreTextTable(EnglishJobTexts());
    SetVariableText(kVarProductName, "Mirelanta", kCodePageUtf8);
    SetVariableText(kVarProductVersion, "4.1.2.3", kCodePageUtf8);
    SetVariableText(kVarHomePage, "https://www.example.com/", kCodePageUtf8);
    SetVariableText(kVarServicePackPage, "https://www.example.com/gb/mirelanta-service-pack.html", kCodePageUtf8);
    SetVariableText(kVarDstAppPath, "C:\\Program Files\\Korval", kCodePageSystem);
    SetVariableText(kVarDstEnterAppPath, "C:\\Program Files\\Korval\\Mirelanta-1.0", kCodePageSystem);
    SetVariableText(200, kUserKey, kCodePageSystem);
  }
  void TearDown() override {
    FreeJobList();
    app_.Release();
    SetupTest::TearDown();
  }

  std::vector<std::string> Exports() {
    return {Export(tree_, "HKLM\\SOFTWARE\\Korval"), Export(tree_, kEntry), Export(tree_, "HKCU\\Software\\Korval")};
  }

  void BuildInstallList() {
    FreeJobList();
    AddMakeSoftwareItemJob(*app_, VariableText(177));
    AddAppInstallJob(*app_, VariableText(178));
    AddJob(*app_, "", 0, NewSetRegistryJob(*app_, "@user value", REGROOT_CURRENT_USER, "%k200", "installed", "%k60", 0));
  }

  void BuildRemovalList() {
    FreeJobList();
    AddRemSoftwareItemJob(*app_, VariableText(188));
    AddRemAppInstallJob(*app_, VariableText(189));
    AddJob(*app_, "", 0, NewRemoveRegistryJob(*app_, "@user key", "%k200", kRemoveCurrentUser | kRemoveKeys));
  }

  bool Process() {
    SilentProgress progress;
    return ProcessJobs(*app_, progress);
  }

  SetupApplicationHolder app_;
};

TEST_F(ScriptTest, InstallListIsReadBackByWineToolsAndRemovedAgain) {
  const std::vector<std::string> before = Exports();
  ASSERT_EQ("<none>", before[1]) << "an entry of the product is left in this prefix";

  // A dry run changes nothing and says what it would do.
  SetVariableNumber(kVarDoModify, 0);
  BuildInstallList();
  ASSERT_TRUE(Process());
  EXPECT_EQ(before, Exports());
  const std::string protocol = Protocol();
  EXPECT_NE(std::string::npos,
            protocol.find(std::string("DRY: Set Registry: \"") + kUserKey + "\\installed\"  <=  \"4.1.2.3\"\n"));
  EXPECT_NE(std::string::npos, protocol.find("DRY: Registry_MakeSoftwareItem\n"));
  EXPECT_NE(std::string::npos, protocol.find("DRY: Registry_AddAppInstall\n"));

  SetVariableNumber(kVarDoModify, 1);
  BuildInstallList();
  ASSERT_TRUE(Process());
  const std::string query = RunTool(std::string("reg.exe query \"") + kEntry + "\"");
  // The tool lists the values sorted by name.
  std::vector<std::string> names = ValueNames(query);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return IDL_StrCmpNoCase(a.c_str(), b.c_str()) < 0;
  });
  EXPECT_EQ((std::vector<std::string>{"Contact", "DisplayIcon", "DisplayName", "DisplayVersion", "HelpLink",
                                      "InstallDate", "InstallLocation", "ProductCode", "ProductID", "Publisher",
                                      "UninstallPath", "UninstallString", "URLUpdateInfo", "Version",
                                      "VersionMajor", "VersionMinor"}),
            names)
      << query;
  EXPECT_EQ("Korval Mirelanta 1.0 (64bit)", ValueOf(query, "DisplayName"));
  EXPECT_EQ("\"C:\\Program Files\\Korval\\Mirelanta-1.0\\uninstall.exe\" uninstall spcp PATHVERSION \"1.0\" "
            "MAINNAME \"Mirelanta\"",
            ValueOf(query, "UninstallString"));
  EXPECT_EQ("0x4010203", ValueOf(query, "Version"));
  EXPECT_EQ("0x4", ValueOf(query, "VersionMajor"));
  EXPECT_EQ("Korval GmbH", ValueOf(query, "Publisher"));
  const std::string code = ValueOf(query, "ProductCode");
  EXPECT_EQ(36u, code.size());
  EXPECT_EQ(std::string::npos, code.find_first_of("abcdef{}"));
  EXPECT_TRUE(HasUninstallEntry(*app_));
  EXPECT_NE(std::string::npos, RunTool("uninstaller.exe --list").find("Korval Mirelanta 1.0 (64bit)"));
  T_String folder;
  ASSERT_TRUE(ReadInstallPath(*app_, &folder));
  EXPECT_EQ("C:\\Program Files\\Korval\\Mirelanta-1.0", Text(folder));

  EXPECT_TRUE(WriteUninstallEntry(*app_));
  EXPECT_NE(code, ValueOf(RunTool(std::string("reg.exe query \"") + kEntry + "\""), "ProductCode"));

  BuildRemovalList();
  ASSERT_TRUE(Process());
  EXPECT_FALSE(HasUninstallEntry(*app_));
  // The product key's parents stay, empty, when they were made for it:
  // take them away (a key that still holds anything stays) before comparing.
  const std::string parent = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korval\\Mirelanta]";
  if (before[0].find(parent) == std::string::npos)
    EXPECT_TRUE(IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, "SOFTWARE\\Korval\\Mirelanta", 0));
  if (before[0] == "<none>") EXPECT_TRUE(IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, "SOFTWARE\\Korval", 0));
  // So does the user value's, when the user had no key of the maker.
  if (before[2] == "<none>") EXPECT_TRUE(IDL_RegisteryRemoveDir(REGROOT_CURRENT_USER, "Software\\Korval", 0));
  const std::vector<std::string> after = Exports();
  EXPECT_EQ(before, after);
}

// A job that fails; with a file to hold, it keeps it open as a program of
// the user would, so that it cannot be taken back.
class FailingJob final : public SetupJob {
 public:
  explicit FailingJob(std::string held = std::string()) : held_(std::move(held)) {}
  bool Run(JobProgress&) override {
    if (!held_.empty())
      handle_ = std::make_unique<T_FileHandle>(
          CreateFileA(held_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    return false;
  }
  void Release() { handle_.reset(); }

 private:
  std::string held_;
  std::unique_ptr<T_FileHandle> handle_;
};

// A run that fails after it changed the machine takes it all back: the keys
// it made with their parents, the values it wrote, the files and folders it
// made, the file it replaced. What cannot go (a file held open) is named,
// and the installed uninstaller stays, findable, with a record of it.
TEST_F(ScriptTest, FailedRunTakesBackWhatItChanged) {
  const std::vector<std::string> before = Exports();
  ASSERT_EQ("<none>", before[1]) << "an entry of the product is left in this prefix";
  tree_.Write("medium\\a.dll", "new a");
  tree_.Write("medium\\setup.exe", "setup");
  tree_.Write("there\\shared.dll", "old shared");
  const std::string installed = tree_.Path("programs\\Mirelanta-1.0");
  SetVariableText(kVarDstEnterAppPath, installed.c_str(), kCodePageSystem);
  SetVariableNumber(kVarDoModify, 1);
  SetVariableNumber(kVarInstallMode, kModeInstall);
  const auto build = [&](FailingJob* failing) {
    BuildInstallList();
    AddJob(*app_, "", 100, NewCopyJob(*app_, "@a", tree_.Path("medium\\a.dll").c_str(),
                                      (installed + "\\a.dll").c_str(), 0, nullptr, 1));
    AddJob(*app_, "", 100, NewCopyJob(*app_, "@uninstaller", tree_.Path("medium\\setup.exe").c_str(), "%k33", 0,
                                      nullptr, 1));
    AddJob(*app_, "", 100, NewCopyJob(*app_, "@shared", tree_.Path("medium\\a.dll").c_str(),
                                      tree_.Path("there\\shared.dll").c_str(), 0, nullptr, 1));
    AddJob(*app_, "", 100, NewCopyJob(*app_, "@beside", tree_.Path("medium\\a.dll").c_str(),
                                      tree_.Path("there\\new\\beside.dll").c_str(), 0, nullptr, 1));
    AddJob(*app_, "", -100, SetupJobHolder(failing));
  };

  build(new FailingJob);
  ResetRunOutcome();
  EXPECT_FALSE(Process());
  EXPECT_EQ(kExitFailed, RunExitCode());
  EXPECT_EQ(before, Exports());
  EXPECT_FALSE(tree_.Exists("programs"));
  EXPECT_FALSE(tree_.Exists("there\\new"));
  EXPECT_EQ("old shared", tree_.Read("there\\shared.dll"));
  EXPECT_NE(std::string::npos, Protocol().find("Everything this run changed is taken back\n")) << Protocol();

  FailingJob* holding = new FailingJob(tree_.Path("there\\new\\beside.dll"));
  build(holding);
  EXPECT_FALSE(Process());
  const std::string protocol = Protocol();
  EXPECT_NE(std::string::npos, protocol.find("Cannot take back \"" + tree_.Path("there\\new") + "\"")) << protocol;
  EXPECT_EQ("old shared", tree_.Read("there\\shared.dll"));
  EXPECT_FALSE(tree_.Exists("programs\\Mirelanta-1.0\\a.dll"));
  EXPECT_EQ("setup", tree_.Read("programs\\Mirelanta-1.0\\uninstall.exe"));
  EXPECT_TRUE(HasUninstallEntry(*app_));
  T_String folder;
  ASSERT_TRUE(ReadInstallPath(*app_, &folder));
  EXPECT_EQ(installed, Text(folder));
  EXPECT_NE(std::string::npos,
            Text(ReadUninstallRecords(*app_, kRecordCopy)).find(tree_.Path("there\\new")));
  holding->Release();
  ResetRunOutcome();

  // What the user's uninstall would do, so that the prefix stays clean.
  BuildRemovalList();
  SetVariableNumber(kVarInstallMode, kModeUninstall);
  ASSERT_TRUE(Process());
  IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, "SOFTWARE\\Korval\\Mirelanta", 0);
  if (before[0] == "<none>") IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, "SOFTWARE\\Korval", 0);
  if (before[2] == "<none>") IDL_RegisteryRemoveDir(REGROOT_CURRENT_USER, "Software\\Korval", 0);
  EXPECT_EQ(before, Exports());
  SetVariableNumber(kVarInstallMode, kModeNotChosen);
}

// A job that plays another program writing beside the run, then fails.
class OthersWriteJob final : public SetupJob {
 public:
  explicit OthersWriteJob(std::function<void()> write) : write_(std::move(write)) {}
  bool Run(JobProgress&) override {
    write_();
    return false;
  }

 private:
  std::function<void()> write_;
};

// The take-back removes and restores only what is still as this run left
// it. Another writer's work stays, each piece named: a file written again
// with the same bytes and time (as a second setup copies it from the same
// medium), one written with other bytes, a file of its own in a folder this
// run made (the folder stays for it), and a replaced file written again
// (not restored over). The rest of what the run made goes.
TEST_F(ScriptTest, TakeBackSparesWhatOthersWroteSince) {
  tree_.Write("medium\\tree\\a.dll", "new a");
  tree_.Write("medium\\tree\\b.dll", "new b");
  tree_.Write("medium\\tree\\sub\\c.dll", "new c");
  tree_.Write("medium\\tree\\deep\\d.dll", "new d");
  tree_.Write("there\\shared.dll", "old shared");
  SetVariableNumber(kVarDoModify, 1);
  SetVariableNumber(kVarInstallMode, kModeInstall);
  FreeJobList();
  AddJob(*app_, "", 3, NewCopyJob(*app_, "@tree", tree_.Path("medium\\tree").c_str(), tree_.Path("made").c_str(), 1,
                                  nullptr, 1));
  AddJob(*app_, "", 2, NewCopyJob(*app_, "@shared", tree_.Path("medium\\tree\\a.dll").c_str(),
                                  tree_.Path("there\\shared.dll").c_str(), 0, nullptr, 1));
  AddJob(*app_, "", 1, SetupJobHolder(new OthersWriteJob([&] {
           Sleep(20);
           // As another setup copies it: the same copy, the same time.
           ASSERT_LE(0, IDL_CopyFile(tree_.Path("medium\\tree\\a.dll").c_str(), tree_.Path("made\\a.dll").c_str(), 0));
           tree_.Write("made\\b.dll", "their b");
           tree_.Write("made\\sub\\theirs.txt", "theirs");
           tree_.Write("there\\shared.dll", "their shared");
         })));
  const size_t before = Protocol().size();
  ResetRunOutcome();
  EXPECT_FALSE(Process());
  EXPECT_EQ(kExitFailed, RunExitCode());
  EXPECT_EQ("new a", tree_.Read("made\\a.dll"));
  EXPECT_EQ("their b", tree_.Read("made\\b.dll"));
  EXPECT_EQ("theirs", tree_.Read("made\\sub\\theirs.txt"));
  EXPECT_FALSE(tree_.Exists("made\\sub\\c.dll"));
  EXPECT_FALSE(tree_.Exists("made\\deep"));
  EXPECT_EQ("their shared", tree_.Read("there\\shared.dll"));
  const std::string protocol = Protocol().substr(before);
  for (const char* file : {"made\\a.dll", "made\\b.dll", "there\\shared.dll"}) {
    EXPECT_NE(std::string::npos,
              protocol.find("Left \"" + tree_.Path(file) + "\": written by another since this run wrote it\n"))
        << file << "\n" << protocol;
  }
  EXPECT_NE(std::string::npos, protocol.find("Left \"" + tree_.Path("made\\sub") + "\": it holds what others put there\n"))
      << protocol;
  EXPECT_NE(std::string::npos, protocol.find("Taken back: \"" + tree_.Path("made\\deep") + "\"\n")) << protocol;
  EXPECT_NE(std::string::npos, protocol.find("Everything this run changed is taken back\n")) << protocol;
  ResetRunOutcome();
  SetVariableNumber(kVarInstallMode, kModeNotChosen);
}

// A progress whose user chooses to abort at its `from`-th question and
// holds to it, as the progress window does once asked.
class AbortingProgress final : public JobProgress {
 public:
  explicit AbortingProgress(int from) : from_(from) {}
  void Fraction(double) override {}
  void Step(int32_t, int32_t) override {}
  void Begin(int32_t, int32_t, int32_t) override {}
  bool AbortRequested() override { return ++asked_ >= from_; }
  void ShowText(const T_String&) override {}

 private:
  int from_;
  int asked_ = 0;
};

// A job that writes a file as the copy does (noted first); with `polls`, it
// then asks the progress whether to go on and stops when told to abort.
class WritingJob final : public SetupJob {
 public:
  WritingJob(std::string path, bool polls) : path_(std::move(path)), polls_(polls) {}
  bool Run(JobProgress& progress) override {
    {
      const NotedFileWrite noted(path_);
      if (T_Stream file{fopen(path_.c_str(), "wb")}) fputs("new", file.get());
    }
    return !polls_ || !progress.AbortRequested();
  }

 private:
  std::string path_;
  bool polls_;
};

// A job that only counts its runs.
class CountedJob final : public SetupJob {
 public:
  explicit CountedJob(int* runs) : runs_(runs) {}
  bool Run(JobProgress&) override {
    ++*runs_;
    return true;
  }

 private:
  int* runs_;
};

// A run the user aborts ends cancelled, not failed, and takes back what it
// changed: whether the abort stopped a job that asks while it runs (the
// copy) or came between two jobs.
TEST_F(ScriptTest, AbortedRunTakesBackAndEndsCancelled) {
  struct Case {
    const char* what;
    bool polls;  // the second job asks, and stops at the abort
    int from;    // the question that the user answers with an abort
  };
  const Case cases[] = {
      {"abort inside a job", true, 2},
      {"abort between jobs", false, 1},
  };
  SetVariableNumber(kVarDoModify, 1);
  SetVariableNumber(kVarInstallMode, kModeInstall);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree_.Write("there\\old.dll", "old");
    FreeJobList();
    int third_runs = 0;
    AddJob(*app_, "", 3, SetupJobHolder(new WritingJob(tree_.Path("there\\made.dll"), false)));
    AddJob(*app_, "", 2, SetupJobHolder(new WritingJob(tree_.Path("there\\old.dll"), c.polls)));
    AddJob(*app_, "", 1, SetupJobHolder(new CountedJob(&third_runs)));
    const size_t before = Protocol().size();
    ResetRunOutcome();
    AbortingProgress progress(c.from);
    EXPECT_FALSE(ProcessJobs(*app_, progress));
    EXPECT_EQ(kExitCancelled, RunExitCode());
    EXPECT_EQ(0, third_runs);
    EXPECT_FALSE(tree_.Exists("there\\made.dll"));
    EXPECT_EQ("old", tree_.Read("there\\old.dll"));
    const std::string protocol = Protocol().substr(before);
    EXPECT_NE(std::string::npos, protocol.find("User abort - jobs\nTaking back what this run changed\n")) << protocol;
    EXPECT_NE(std::string::npos, protocol.find("Everything this run changed is taken back\n")) << protocol;
    EXPECT_EQ(std::string::npos, protocol.find("jobs abort")) << protocol;
  }
  ResetRunOutcome();
  SetVariableNumber(kVarInstallMode, kModeNotChosen);
}

// The folders that runs keep replaced files in are named by the owning
// process's id and creation time: a later run removes those whose owner
// has ended (also when the id now belongs to another process) and leaves
// those of running setups alone.
TEST_F(ScriptTest, KeptCopiesOfEndedRunsGoThoseOfRunningOnesStay) {
  char temp[MAX_PATH + 1] = "";
  GetTempPathA(sizeof(temp), temp);
  FILETIME times[4];
  ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &times[0], &times[1], &times[2], &times[3]));
  const unsigned long long created =
      (static_cast<unsigned long long>(times[0].dwHighDateTime) << 32) | times[0].dwLowDateTime;
  const auto folder = [&](unsigned long long time, const char* rest) {
    char name[96];
    snprintf(name, sizeof(name), "korval-replaced-%lu-%016llx%s", GetCurrentProcessId(), time, rest);
    return std::string(temp) + name;
  };
  struct Case {
    std::string path;
    bool stays;
  };
  const Case cases[] = {
      {folder(created, "-0"), true},       // this run's own, made by the journal below
      {folder(created, "-7"), true},       // another journal of a running process
      {folder(created + 1, "-0"), false},  // the id now belongs to another process
      {folder(created, "") + "x", false},  // not a name of that form
  };
  // An earlier version named the folder by the id and the start tick.
  char old_form[96];
  snprintf(old_form, sizeof(old_form), "%skorval-replaced-%lu-%lu", temp, GetCurrentProcessId(), GetTickCount());
  for (size_t i = 1; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    ASSERT_TRUE(CreateDirectoryA(cases[i].path.c_str(), nullptr)) << cases[i].path;
    tree_.Write("kept.dll", "kept");
    ASSERT_TRUE(CopyFileA(tree_.Path("kept.dll").c_str(), (cases[i].path + "\\1").c_str(), FALSE));
  }
  ASSERT_TRUE(CreateDirectoryA(old_form, nullptr));
  tree_.Write("there\\old.dll", "old");
  OpenRunJournal();
  { const NotedFileWrite noted(tree_.Path("there\\old.dll")); }

  RecoverEndedRuns(nullptr);
  for (const Case& c : cases)
    EXPECT_EQ(c.stays, GetFileAttributesA(c.path.c_str()) != INVALID_FILE_ATTRIBUTES) << c.path;
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(old_form));
  EXPECT_NE(std::string::npos, Protocol().find("Removed the kept copies of an ended run: \"" + cases[2].path + "\"\n"));
  CloseRunJournal();
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(cases[0].path.c_str())) << "the journal's own goes with it";
  DeleteFileA((cases[1].path + "\\1").c_str());
  RemoveDirectoryA(cases[1].path.c_str());
}

// A job that ends the run where it stands, as a kill does: the run's folder
// of journal and kept copies is left under the name of an ended owner
// (this process's id with another creation time), with a last note whose
// writing the kill cut. The run itself then goes on to its end, which
// changes nothing more.
class KilledHereJob final : public SetupJob {
 public:
  KilledHereJob(std::string* left, std::string cut) : left_(left), cut_(std::move(cut)) {}
  bool Run(JobProgress&) override {
    const std::string own = RunJournalFolder();
    EXPECT_FALSE(own.empty());
    const size_t dash = own.find_last_of('-');
    const size_t stamp = own.find_last_of('-', dash - 1);
    const unsigned long long created = strtoull(own.substr(stamp + 1, dash - stamp - 1).c_str(), nullptr, 16);
    char ended[32];
    snprintf(ended, sizeof(ended), "%016llx", created + 1);
    *left_ = own.substr(0, stamp + 1) + ended + own.substr(dash);
    EXPECT_TRUE(CreateDirectoryA(left_->c_str(), nullptr)) << *left_;
    ForEachEntryOf(own, [&](const std::string& entry) {
      // Read beside the run's own open handle on its journal.
      const T_FileHandle in(CreateFileA(entry.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      std::string bytes(1 << 16, '\0');
      DWORD got = 0;
      EXPECT_TRUE(in.valid() && ReadFile(in.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr));
      bytes.resize(got);
      if (strcmp(IDL_FilePart(entry.c_str()), "journal") == 0) bytes += cut_;
      const T_FileHandle out(CreateFileA(JoinPath(*left_, IDL_FilePart(entry.c_str())).c_str(), GENERIC_WRITE, 0,
                                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      DWORD put = 0;
      EXPECT_TRUE(out.valid() && WriteFile(out.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
    });
    return true;
  }

 private:
  std::string* left_;
  std::string cut_;
};

// A run killed on the way leaves its journal on disk, and the next run
// takes back all it names: files made (a whole-file copy's temporary file
// beside one too), a replaced file from its kept copy, folders made, a key
// and a value written. The note the kill cut names no change that began.
TEST_F(ScriptTest, KilledRunIsTakenBackByTheNextRun) {
  tree_.Write("medium\\tree\\a.dll", "new a");
  tree_.Write("medium\\tree\\deep\\d.dll", "new d");
  tree_.Write("there\\shared.dll", "old shared");
  ASSERT_TRUE(CreateDirectoryA(tree_.Path("theirs").c_str(), nullptr));
  SetVariableNumber(kVarDoModify, 1);
  SetVariableNumber(kVarInstallMode, kModeInstall);
  FreeJobList();
  AddJob(*app_, "", 4, NewCopyJob(*app_, "@tree", tree_.Path("medium\\tree").c_str(), tree_.Path("made").c_str(), 1,
                                  nullptr, 1));
  AddJob(*app_, "", 3, NewCopyJob(*app_, "@shared", tree_.Path("medium\\tree\\a.dll").c_str(),
                                  tree_.Path("there\\shared.dll").c_str(), 0, nullptr, 1));
  AddJob(*app_, "", 2, NewSetRegistryJob(*app_, "@user value", REGROOT_CURRENT_USER, "%k200", "installed", "%k60", 0));
  std::string left;
  AddJob(*app_, "", 1, SetupJobHolder(new KilledHereJob(&left, "folder\t" + tree_.Path("theirs"))));
  ResetRunOutcome();
  ASSERT_TRUE(Process());
  // What a killed copy leaves beside its file.
  char temp[MAX_PATH];
  ASSERT_TRUE(IDL_WholeFileTempPath(tree_.Path("made\\deep\\d.dll").c_str(), temp, sizeof(temp)));
  ASSERT_TRUE(CopyFileA(tree_.Path("medium\\tree\\a.dll").c_str(), temp, FALSE));
  ASSERT_EQ("new a", tree_.Read("there\\shared.dll"));
  ASSERT_EQ(2, IDL_RegisteryValueType(REGROOT_CURRENT_USER, kUserKey, "installed"));
  const size_t before = Protocol().size();

  RecoverEndedRuns(nullptr);
  EXPECT_FALSE(tree_.Exists("made"));
  EXPECT_EQ("old shared", tree_.Read("there\\shared.dll"));
  EXPECT_TRUE(tree_.Exists("theirs")) << "named only by the note the kill cut";
  EXPECT_EQ(0, IDL_RegisteryValueType(REGROOT_CURRENT_USER, kUserKey, nullptr));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(left.c_str()));
  const std::string protocol = Protocol().substr(before);
  EXPECT_NE(std::string::npos, protocol.find("Taking back what an ended run changed: \"" + left + "\"\n")) << protocol;
  EXPECT_NE(std::string::npos, protocol.find("Taken back: \"" + tree_.Path("there\\shared.dll") + "\"\n")) << protocol;
  EXPECT_NE(std::string::npos, protocol.find("Everything an ended run changed is taken back\n")) << protocol;
  // Once taken back, nothing is left for a later run.
  const size_t after = Protocol().size();
  RecoverEndedRuns(nullptr);
  EXPECT_EQ(std::string::npos, Protocol().substr(after).find("ended run")) << Protocol().substr(after);
  ResetRunOutcome();
  SetVariableNumber(kVarInstallMode, kModeNotChosen);
}

TEST(UninstallEntry, PackedVersions) {
  EXPECT_EQ(0x04012000u, PackedVersion("4.0.288"));
  EXPECT_EQ(0x04000000u, PackedVersion("4.0"));
  EXPECT_EQ(0x04010203u, PackedVersion("4.1.2.3"));
  EXPECT_EQ(0u, PackedVersion(""));
}

}  // namespace
}  // namespace setup_ns
