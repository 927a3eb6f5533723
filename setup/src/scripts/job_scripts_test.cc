// The job lists the scripts build, read back as "priority title" lines (the
// title's first line, expanded), in a folder laid out like a medium.
#include "setup/job_scripts.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/registry.h"
#include "setup/destination.h"
#include "setup/product_key.h"
#include "setup/uninstall_entry.h"
#include "setup/driver.h"
#include "setup/jobs.h"
#include "setup/processing.h"
#include "setup/requesters.h"
#include "setup/run_outcome.h"
#include "setup/texts.h"
#include "setup/wizard.h"
#include "testing/setup_test_util.h"

namespace setup_ns {
namespace {

constexpr char kEntries[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

using Lines = std::vector<std::string>;

class JobScriptsTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    app_ = NewSetupApplication();
    ASSERT_TRUE(app_);
    SetDefaultVariables();
    StoreTextTable(EnglishJobTexts());
    product_ = "scripts-test-" + std::to_string(GetCurrentProcessId());
    SetVariableText(kVarProductName, product_.c_str(), kCodePageUtf8);
    SetVariableText(kVarKickstartExeName, "Mirelanta.exe", kCodePageUtf8);
    SetVariableText(kVarSrcAppPath, "current", kCodePageUtf8);
    SetVariableText(kVarDstEnterAppPath, tree_.Path("installed").c_str(), kCodePageSystem);
    SetVariableNumber(kVarDoModify, 1);
    Clean();
  }
  void TearDown() override {
    FreeJobList();
    Clean();
    app_.Release();
    SetupTest::TearDown();
  }
  void Clean() {
    IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, ("SOFTWARE\\Korval\\" + product_).c_str(), 1);
    IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, (kEntries + std::string("Korval-") + product_ + "-1.0").c_str(),
                           1);
  }

  // A medium: the source folder with the launcher, the setup beside it.
  void LayOutMedium() {
    tree_.Write("current\\Mirelanta.exe", "x");
    tree_.Write("mirelanta-setup.exe", "x");
  }
  // An installation of the product in "installed".
  void Install(bool entry, bool path) {
    const std::string key = "SOFTWARE\\Korval\\" + product_ + "\\1.0";
    if (path)
      IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, key.c_str(), "path", tree_.MakeDir("installed").c_str());
    if (entry) {
      const std::string entry_key = kEntries + std::string("Korval-") + product_ + "-1.0";
      IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, entry_key.c_str(), "DisplayName", "x");
    }
  }

  Lines Jobs() {
    Lines lines;
    for (int32_t i = 0; i < CountJobs(); ++i) {
      T_String title;
      GetJob(*app_, i)->Title(&title);
      std::string text = Text(title);
      text = text.substr(0, text.find('\n'));
      lines.push_back(std::to_string(GetJobPriority(i)) + " " + text);
    }
    return lines;
  }

  SetupApplicationHolder app_;
  std::string product_;
};

TEST_F(JobScriptsTest, InstallScriptInItsOrder) {
  LayOutMedium();
  BuildInstallJobs(*app_);
  const std::string name = product_;
  EXPECT_EQ((Lines{"100 " + name + " Copy program to", "99 Prepare configuration", "98 Copy resources to",
                   "98 " + name + " Prepare to uninstall", "2 Create registry entries for the application",
                   "1 Register in 'SETTINGS / SOFTWARE'", "0 @make uninstall-ops", "0 Add to start menu:",
                   "0 Create desktop icon:"}),
            Jobs());
}

// Without the setup's own file no uninstaller; without letters no links. A
// source folder without the launcher still gets the program and configure
// jobs.
TEST_F(JobScriptsTest, InstallPiecesFollowTheirConditions) {
  tree_.MakeDir("current");
  Switches().startmenu_item = Switches().desktop_item = Switches().help_item = false;
  BuildInstallJobs(*app_);
  EXPECT_EQ((Lines{"100 " + product_ + " Copy program to", "99 Prepare configuration", "98 Copy resources to",
                   "2 Create registry entries for the application", "1 Register in 'SETTINGS / SOFTWARE'"}),
            Jobs());
}

// A source of the product's files that is missing (the source folder, or a
// folder the settings name) stops the run before it changes anything: it
// ends failed, says what is missing and registers nothing.
TEST_F(JobScriptsTest, MissingSourceFailsBeforeAnyChange) {
  struct Row {
    int32_t id;
    const char* value;
  };
  const Row rows[] = {{kVarSrcAppPath, "missing"},
                      {kVarSrcPersonalPath, "no-examples"},
                      {kVarSrcAllAppDataPath, "no-data"},
                      {kVarSrcAllDocumentsPath, "no-documents"}};
  Switches().startmenu_item = Switches().desktop_item = Switches().help_item = false;
  for (const Row& row : rows) {
    LayOutMedium();
    SetVariableText(row.id, row.value, kCodePageUtf8);
    BuildInstallJobs(*app_);
    const Lines jobs = Jobs();
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ("101 @Missing source", jobs.front()) << row.value;
    SilentProgress progress;
    ResetRunOutcome();
    EXPECT_FALSE(ProcessJobs(*app_, progress)) << row.value;
    EXPECT_EQ(kExitFailed, RunExitCode());
    EXPECT_NE(std::string::npos,
              Protocol().find(std::string("Missing source \"") + row.value + "\": the product's files cannot be copied"))
        << row.value;
    T_String folder;
    EXPECT_FALSE(ReadInstallPath(*app_, &folder)) << row.value;
    EXPECT_FALSE(HasUninstallEntry(*app_)) << row.value;
    EXPECT_FALSE(tree_.Exists("installed")) << row.value;
    SetVariableText(row.id, row.id == kVarSrcAppPath ? "current" : nullptr, kCodePageUtf8);
    FreeJobList();
  }
  ResetRunOutcome();
}

// An update takes the installed folder and copies program files only with
// CPAPP; an extra pack never copies the uninstaller and marks the
// installation with its value.
TEST_F(JobScriptsTest, UpdateAndExtraPack) {
  LayOutMedium();
  Install(true, true);
  SetVariableText(kVarDstEnterAppPath, nullptr, kCodePageUtf8);
  BuildUpdateJobs(*app_, false);
  EXPECT_EQ(Lines{}, Jobs());
  EXPECT_EQ(tree_.Path("installed"), Variable(kVarDstEnterAppPath));
  EXPECT_TRUE(IsVariableGiven(kVarDstEnterAppPath));

  Switches().copy_app_files = true;
  BuildUpdateJobs(*app_, false);
  EXPECT_EQ((Lines{"100 " + product_ + " Copy program to", "99 Prepare configuration", "98 Copy resources to",
                   "98 " + product_ + " Prepare to uninstall", "0 @make uninstall-ops"}),
            Jobs());
  FreeJobList();

  SetVariableText(kVarExtraPackName, "Pack%k4", kCodePageUtf8);
  BuildExtraPackJobs(*app_);
  EXPECT_EQ((Lines{"100 " + product_ + " Copy program to", "99 Prepare configuration", "98 Copy resources to",
                   "0 @Set Registry Extra"}),
            Jobs());
  SetVariableNumber(kVarDoModify, 0);
  SilentProgress progress;
  GetJob(*app_, 3)->Run(progress);
  EXPECT_NE(std::string::npos, Protocol().find("DRY: Set Registry: \"SOFTWARE\\Korval\\" + product_ +
                                               "\\1.0\\Pack1.0\"  <=  \"1\"\n"));
}

// Nothing installed: no jobs. The entry without "path": the notice and the
// entries' removal, no folder. With the folder: it becomes variable 19 and
// is removed whole after the kept versions are restored.
TEST_F(JobScriptsTest, UninstallFromWhatTheInstallationLeft) {
  BuildUninstallJobs(*app_);
  EXPECT_EQ(Lines{}, Jobs());
  Install(true, false);
  BuildUninstallJobs(*app_);
  EXPECT_EQ((Lines{"100 Registry entry for finding " + product_ + " does not exist. Some data may still remain on "
                   "your system. However, this will not adversely affect your system.",
                   "1 Delete application registry entries", "0 Remove from 'SETTINGS / SOFTWARE'"}),
            Jobs());
  FreeJobList();
  Install(true, true);
  IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE,
                                 ("SOFTWARE\\Korval\\" + product_ + "\\1.0\\uninstall-path").c_str(), "reg-key-user",
                                 ("SOFTWARE\\Korval\\" + product_ + "\\1.0\\v").c_str());
  SetVariableText(kVarDstEnterAppPath, nullptr, kCodePageUtf8);
  BuildUninstallJobs(*app_);
  EXPECT_EQ((Lines{"100 Redo", "100 Delete key components in USER", "99 Delete " + product_,
                   "1 Delete application registry entries", "0 Remove from 'SETTINGS / SOFTWARE'"}),
            Jobs());
  EXPECT_EQ(tree_.Path("installed"), Variable(kVarDstEnterAppPath));
}

// Every job of the uninstall leaves the protocol every run collected in the
// user's product folder, whatever the records name: this setup's records
// (the configure file), an earlier setup's (the whole folder), and an
// install folder that holds the user's product folder.
TEST_F(JobScriptsTest, UninstallKeepsTheCollectedProtocol) {
  struct Row {
    const char* what;
    const char* install_folder;  // below the test's folder
    const char* records;         // "copy" entries below the test's folder, ';'-separated
    bool earlier_goes;           // what else the user's product folder holds
  };
  const std::string product_folder = "user\\Korval\\" + product_ + "-1.0";
  const std::string configure = product_folder + "\\.configure";
  const std::string earlier = product_folder + "\\earlier.dat";
  const std::string protocol = product_folder + "\\mirelanta-protocol.txt";
  const std::string this_setup = configure + ";installed\\x.dll";
  const std::string earlier_setup = product_folder + ";installed\\x.dll";
  const Row rows[] = {
      {"this setup's records", "installed", this_setup.c_str(), false},
      {"an earlier setup's records", "installed", earlier_setup.c_str(), true},
      {"an install folder above the protocol", "user\\Korval", this_setup.c_str(), true},
  };
  SetVariableText(kVarSysUsrAppDataPath, tree_.Path("user").c_str(), kCodePageSystem);
  SetVariableNumber(kVarInstallMode, kModeUninstall);
  const std::string key = "SOFTWARE\\Korval\\" + product_ + "\\1.0";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Clean();
    tree_.Write("installed\\x.dll", "x");
    tree_.Write(configure, "@");
    tree_.Write(earlier, "e");
    tree_.Write(protocol, "every run\n");
    IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, key.c_str(), "path",
                                   tree_.Path(row.install_folder).c_str());
    std::string records;
    std::string places;
    for (size_t at = 0; at <= strlen(row.records);) {
      const std::string entry(row.records + at, strcspn(row.records + at, ";"));
      at += entry.size() + 1;
      records += (records.empty() ? "" : ";") + tree_.Path(entry);
      places += (places.empty() ? "" : ";") + tree_.Path(entry.substr(0, entry.rfind('\\')));
    }
    IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, (key + "\\uninstall-path").c_str(), kRecordCopy,
                                   records.c_str());
    IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, (key + "\\uninstall-path").c_str(), kRecordCopyPlace,
                                   places.c_str());
    SetVariableText(kVarDstEnterAppPath, nullptr, kCodePageUtf8);
    FreeJobList();
    BuildUninstallJobs(*app_);
    SilentProgress progress;
    EXPECT_TRUE(ProcessJobs(*app_, progress));
    EXPECT_EQ("every run\n", tree_.Read(protocol));
    EXPECT_FALSE(tree_.Exists(configure));
    EXPECT_FALSE(tree_.Exists("installed\\x.dll"));
    EXPECT_EQ(row.earlier_goes, !tree_.Exists(earlier));
    IDL_DeleteAll(tree_.Path("user").c_str());
    IDL_DeleteAll(tree_.Path("installed").c_str());
  }
}

// The project-file type wants the launcher in the source for its icon and
// command; the customer page comes last of all, the codec with its copy
// and registration when the medium has one.
TEST_F(JobScriptsTest, CommonJobs) {
  Switches().register_project_type = Switches().ask_customer = Switches().remove_ref_images = true;
  AddCommonPostJobs(*app_);
  EXPECT_EQ((Lines{"50 @Remove Ref-Images", "50 @Remove Ref-Images", "0 @Mprj-1", "0 @Mprj-2", "-1 AskCustomer"}),
            Jobs());
  FreeJobList();
  LayOutMedium();
  tree_.Write("current\\korval-codec.dll", "x");
  Switches().remove_ref_images = false;
  AddCommonPostJobs(*app_);
  EXPECT_EQ((Lines{"51 Install Korval Codec", "50 Register Korval Codec", "0 @Mprj-1", "0 @Mprj-2", "0 @Mprj-3",
                   "0 @Mprj-4", "0 @Mprj-5", "-1 AskCustomer"}),
            Jobs());
  SetVariableNumber(kVarDoModify, 0);
  SilentProgress progress;
  GetJob(*app_, 6)->Run(progress);
  EXPECT_NE(std::string::npos,
            Protocol().find("DRY: Set Registry: \"MPRJFile\\Shell\\Open\\Command\\\"  <=  \"\"" +
                            tree_.Path("installed") + "\\Mirelanta.exe\" FILE \"%1\"\"\n"))
      << Protocol();
}

TEST_F(JobScriptsTest, CustomerPageIsLowerCase) {
  struct Row {
    const char* name;
    const char* version;
    std::string address;
  };
  const Row rows[] = {
      {"Mirelanta", "4.0", "https://www.example.com/uninstall-stat/gb/mirelanta-40.html"},
      {"MIRELANTA \xC3\x84X", "4.1.288", "https://www.example.com/uninstall-stat/gb/mirelanta \xE4x-41.html"},
      {"Mirelanta", "none", "https://www.example.com/uninstall-stat/gb/mirelanta-0.html"},
  };
  SetVariableText(kVarLanguageCode, "GB", kCodePageUtf8);
  for (const Row& row : rows) {
    SetVariableText(kVarProductName, row.name, kCodePageUtf8);
    SetVariableText(kVarProductVersion, row.version, kCodePageUtf8);
    EXPECT_EQ(row.address, Text(CustomerPageAddress()));
  }
}

// The settings keep their references unexpanded, quoted as the args file
// reads them; a dry run only logs them, a folder that cannot take the file
// is an error line and no failure.
TEST_F(JobScriptsTest, UninstallSettingsFile) {
  SetVariableText(kVarProductVersion, "4.0 \"beta\"", kCodePageUtf8);
  SetVariableText(kVarPathVersion, "1.0", kCodePageUtf8);
  const std::string expected =
      "ADMIN\nPRODUCTVERSION = \"4.0 \\\"beta\\\"\"\nPATHVERSION = \"1.0\"\nPRODUCTNAME = \"%k1\"\nMAINNAME = \"" +
      product_ + "\"\n";
  SetVariableNumber(kVarDoModify, 0);
  EXPECT_TRUE(WriteUninstallOps(*app_));
  EXPECT_NE(std::string::npos, Protocol().find("Uninstall-Ops:\n" + expected + "\n\n"));
  EXPECT_FALSE(tree_.Exists("installed\\ops.txt"));
  SetVariableNumber(kVarDoModify, 1);
  EXPECT_TRUE(WriteUninstallOps(*app_));
  EXPECT_FALSE(tree_.Exists("installed\\ops.txt"));
  EXPECT_NE(std::string::npos, Protocol().find("installed\\ops.txt: 2, "));
  tree_.MakeDir("installed");
  EXPECT_TRUE(WriteUninstallOps(*app_));
  std::string crlf;
  for (char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(crlf, tree_.Read("installed\\ops.txt"));
}

// Marked variables keep their folders; the default is the program-files
// folder with the maker's; the silent run takes variable 19 as it stands.
TEST_F(JobScriptsTest, Destinations) {
  SetVariableText(kVarDstEnterAppPath, nullptr, kCodePageUtf8);
  EXPECT_FALSE(SetDestination(*app_, nullptr));
  const std::string program_files = Text(GetProgramFilesFolder());
  EXPECT_EQ(program_files + "\\Korval", Text(DefaultDestination(*app_)));
  SetVariableNumber(kVarDstAppSize, 1);
  ASSERT_TRUE(ChooseSilentDestination(*app_));
  EXPECT_EQ(program_files + "\\Korval", Variable(kVarDstAppPath));
  EXPECT_EQ(program_files + "\\Korval\\" + product_ + "-1.0", Variable(kVarDstEnterAppPath));

  SetVariableText(kVarDstAppPath, "D:\\Given", kCodePageUtf8, true);
  SetVariableText(kVarDstEnterAppPath, "D:\\Given\\Here", kCodePageUtf8, true);
  EXPECT_TRUE(SetDestination(*app_, "E:\\Chosen"));
  EXPECT_EQ("D:\\Given", Variable(kVarDstAppPath));
  EXPECT_EQ("D:\\Given\\Here", Variable(kVarDstEnterAppPath));
  EXPECT_EQ("D:\\Given", Text(DefaultDestination(*app_)));
  EXPECT_TRUE(ChooseSilentDestination(*app_));
  EXPECT_EQ("D:\\Given\\Here", Variable(kVarDstEnterAppPath));
}

// The flow without the wizard: the mode's first page (or PAGE), and a silent
// run whose job fails falls back with its error line.
TEST_F(JobScriptsTest, InstallFlowPagesAndSilentFailure) {
  struct Row {
    int32_t mode;
    int32_t page_keyword;
    const char* line;
  };
  const Row rows[] = {
      {kModeUpdate, -1, "View Page #17\n"},  // nothing installed
      {kModeExtraPack, 0, "View Page #18\n"},
      {kModeInstall, 5, "View Page #5\n"},
      {kModeUninstall, -1, "View Page #2\n"},
  };
  // The wizard opens on its first page and is closed at once: a page made
  // by this factory ends the wizard's loop and gives no page.
  SetPageFactory([](SetupApplication& app, int32_t) -> main_ns::T_GuiHolder {
    QuitWizard(app);
    return {};
  });
  SetVariableNumber(kVarDoModify, 0);
  for (const Row& row : rows) {
    SetVariableNumber(kVarInstallMode, row.mode);
    Switches().first_page = row.page_keyword;
    const size_t before = Protocol().size();
    RunInstallFlow(*app_);
    EXPECT_NE(std::string::npos, Protocol().find(row.line, before)) << row.line;
    FreeJobList();
  }
  EXPECT_NE(std::string::npos, Protocol().find("Detect Installation-Destination:\n"));

  class FailingJob : public SetupJob {
    bool Run(JobProgress&) override { return false; }
  };
  AddJob(*app_, "", 1000, SetupJobHolder(new FailingJob));
  SetVariableNumber(kVarInstallMode, kModeInstall);
  Switches().silent = true;
  Switches().first_page = -1;
  // An unattended run that fails ends without a wizard: nobody is there
  // to answer it. The protocol and the exit code say why.
  ResetRunOutcome();
  RunInstallFlow(*app_);
  EXPECT_NE(std::string::npos, Protocol().find("Use silent mode\n"));
  const size_t failed = Protocol().find("jobs abort\nSilent-Installation failed.\n");
  ASSERT_NE(std::string::npos, failed) << Protocol();
  EXPECT_EQ(std::string::npos, Protocol().find("View Page #", failed)) << Protocol();
  EXPECT_EQ(kExitFailed, RunExitCode());
  ResetRunOutcome();
  SetPageFactory(nullptr);
}

}  // namespace
}  // namespace setup_ns
