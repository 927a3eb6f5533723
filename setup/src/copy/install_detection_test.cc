// Finding an installation by its three traces, in the test prefix's registry
// and folders.
#include "setup/install_detection.h"

#include <string>
#include <vector>

#include "base/registry.h"
#include "setup/application.h"
#include "testing/setup_test_util.h"

namespace setup_ns {
namespace {

// Plants made-up installations in the registry and a scratch folder tree, then checks what the
// detection functions answer, which setup variables they leave and which protocol lines they
// write. SetUp chooses the product name and the variables detection starts from; each test then
// calls Install with a version and leaves out the traces it wants missing. EntryKey, Folder and
// the keys Install writes must agree with what detection derives from the variables, or the
// lookups miss. Install also notes the version in versions_, from which Clean finds the Add/Remove
// entries to delete.
constexpr char kEntries[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

class InstallDetectionTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    app_ = NewSetupApplication();
    ASSERT_TRUE(app_);
    // The process id keeps test runs side by side on one machine apart. The name has to be set
    // before Clean, which builds the product key from it.
    product_ = "detect-test-" + std::to_string(GetCurrentProcessId());
    SetVariableText(kVarMaker, "Korval", kCodePageUtf8);
    // Expands to the name EntryKey builds, such as "Korval-detect-test-42-2.1", so the two must
    // change together.
    SetVariableText(kVarRegProductName, "%k83-%k1-%k4", kCodePageUtf8);
    SetVariableText(kVarProductName, product_.c_str(), kCodePageUtf8);
    SetVariableText(kVarPathVersion, "1.0", kCodePageUtf8);
    SetVariableText(kVarSrcAppPath, "current", kCodePageUtf8);
    SetVariableText(kVarKickstartExeName, "Mirelanta.exe", kCodePageUtf8);
    Clean();
  }
  void TearDown() override {
    Clean();
    app_.Release();
    SetupTest::TearDown();
  }

  // One removal takes the product key with the versions below it; the Add/Remove entries lie
  // beside those of other products and go one by one.
  void Clean() {
    IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, ("SOFTWARE\\Korval\\" + product_).c_str(), 1);
    for (const std::string& version : versions_)
      IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, EntryKey(version).c_str(), 1);
  }
  std::string EntryKey(const std::string& version) const {
    return std::string(kEntries) + "Korval-" + product_ + "-" + version;
  }

  // An installation's traces: the Add/Remove entry, "path" and the folder.
  void Install(const std::string& version, bool entry = true, bool path = true, bool folder = true) {
    // Noted before anything is written, so Clean covers the version whichever traces are asked
    // for.
    versions_.push_back(version);
    if (entry)
      IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, EntryKey(version).c_str(), "DisplayName", "x");
    const std::string key = "SOFTWARE\\Korval\\" + product_ + "\\" + version;
    // The value names the folder even when the next step does not make it, which is how a stale
    // "path" is staged.
    if (path) IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, key.c_str(), "path", Folder(version).c_str());
    if (folder) tree_.MakeDir("installed-" + version);
  }
  // The product in a range of major versions.
  InstalledCandidate RangeCandidate(const T_Version& lowest, const T_Version& highest) const {
    InstalledCandidate candidate;
    candidate.name = product_.c_str();
    // The candidate keeps pointers to both versions and to the text of product_, so the caller's
    // versions must outlive it.
    candidate.lowest = &lowest;
    candidate.highest = &highest;
    candidate.flags = kCandidateVersionRange;
    return candidate;
  }
  std::string Folder(const std::string& version) const { return tree_.Path("installed-" + version); }
  void MarkPack(const std::string& version, const char* value) {
    const std::string key = "SOFTWARE\\Korval\\" + product_ + "\\" + version;
    IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, key.c_str(), value, "1");
  }

  SetupApplicationHolder app_;
  std::string product_;
  std::vector<std::string> versions_;
};

// The five rules, each on a fresh installation of its own version.
TEST_F(InstallDetectionTest, ModeFollowsTheThreeTracesAndTheLauncher) {
  struct Row {
    const char* version;
    bool entry, path, folder, launcher_in_source, launcher_installed;
    int32_t mode;
    // Null where no protocol line is checked; otherwise a format with exactly one %s for the
    // quoted path.
    const char* line;
  };
  // The first three rows each lack one trace. The last three have them all and differ in the
  // launcher: it counts only when the source has one, so 2.5 updates without it while 2.4 falls
  // back to install.
  const Row rows[] = {
      {"2.1", false, true, true, false, false, kModeInstall, nullptr},
      {"2.2", true, false, true, false, false, kModeInstall, nullptr},
      {"2.3", true, true, false, false, false, kModeInstall, "SoftwareInstallDir %s defined, but not exists\n"},
      {"2.4", true, true, true, true, false, kModeInstall, "SoftwareInstall+Exe %s defined, but not exists\n"},
      {"2.5", true, true, true, false, false, kModeUpdate, nullptr},
      {"2.6", true, true, true, true, true, kModeUpdate, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.version);
    Install(row.version, row.entry, row.path, row.folder);
    SetVariableText(kVarPathVersion, row.version, kCodePageUtf8);
    const std::string launcher = std::string("source-") + row.version;
    // A source folder per row keeps the launcher written for 2.4 from being found by 2.5.
    SetVariableText(kVarSrcAppPath, tree_.Path(launcher).c_str(), kCodePageSystem);
    if (row.launcher_in_source) tree_.Write(launcher + "\\Mirelanta.exe", "x");
    if (row.launcher_installed) tree_.Write("installed-" + std::string(row.version) + "\\Mirelanta.exe", "x");
    EXPECT_EQ(row.mode, DetectInstallMode(*app_));
    if (row.line != nullptr) {
      // For 2.3 the line names the folder, for 2.4 the launcher expected inside it.
      const std::string shown = "\"" + Folder(row.version) + (row.launcher_in_source ? "\\Mirelanta.exe" : "") + "\"";
      char line[512];
      snprintf(line, sizeof(line), row.line, shown.c_str());
      // The protocol still holds earlier rows' lines, but the version in the path ties the match
      // to this row.
      EXPECT_NE(std::string::npos, Protocol().find(line)) << Protocol();
    }
  }
}

// Range 1 to 5 with 4.0 and 3.2 installed: the search comes down from 5.9
// and stops at 4.0, so 3.2 is never looked at.
TEST_F(InstallDetectionTest, RangeSearchStopsAtTheHighestInstalledVersion) {
  Install("4.0");
  Install("3.2");
  const T_Version lowest = {1, 0, 0};
  const T_Version highest = {5, 0, 0};
  const InstalledCandidate candidate = RangeCandidate(lowest, highest);
  // Neither this name nor the "1.0" from SetUp is the expected result, so the checks below pass
  // only if the search sets both variables.
  SetVariableText(kVarProductName, "Other", kCodePageUtf8);
  ASSERT_TRUE(DetectInstalledVersion(*app_, &candidate, 1));
  EXPECT_EQ(product_, Variable(kVarProductName));
  EXPECT_EQ("4.0", Variable(kVarPathVersion));
  // The two lines must follow each other directly: the misses above 4.0 leave no line between
  // them.
  EXPECT_NE(std::string::npos, Protocol().find("Detect Installation-Destination:\nFind App \"" + product_ + " 4.0\"\n"));
  EXPECT_EQ(std::string::npos, Protocol().find(" 3.2\""));
}

// The second candidate wants the pack's value: an installation without it
// is skipped with its state; a failed search puts back variables 1 and 4 as
// they were (text, reference and mark).
TEST_F(InstallDetectionTest, RegistryConditionAndRestoredVariables) {
  Install("2.0");
  const T_Version version = {2, 0, 0};
  InstalledCandidate candidate = RangeCandidate(version, version);
  candidate.registry_value = "PackOne";
  candidate.expected_state = 1;
  // The last argument sets the mark that IsVariableGiven reads back after the failed search.
  SetVariableText(kVarProductName, "Before", kCodePageUtf8, true);
  // Must come back as the unexpanded reference; restoring its expanded text would fail the check
  // below.
  SetVariableText(kVarPathVersion, "%k60", kCodePageUtf8);
  EXPECT_FALSE(DetectInstalledVersion(*app_, &candidate, 1));
  EXPECT_NE(std::string::npos, Protocol().find("Skip state EP PackOne [0]\n"));
  EXPECT_STREQ("Before", VariableText(kVarProductName));
  EXPECT_TRUE(IsVariableGiven(kVarProductName));
  EXPECT_STREQ("%k60", VariableText(kVarPathVersion));

  MarkPack("2.0", "PackOne");
  EXPECT_TRUE(DetectInstalledVersion(*app_, &candidate, 1));
  EXPECT_EQ("2.0", Variable(kVarPathVersion));
  // The state has to match both ways: with the value now at 1, a candidate that expects 0 is
  // skipped too.
  candidate.expected_state = 0;
  EXPECT_FALSE(DetectInstalledVersion(*app_, &candidate, 1));
  EXPECT_NE(std::string::npos, Protocol().find("Skip state EP PackOne [1]\n"));
}

// Without a range (or without a highest version) only variable 4 as it
// stands is tried; a missing "path" and a missing folder are said.
TEST_F(InstallDetectionTest, SingleVersionAndItsMisses) {
  // The entry and the folder exist, so the missing "path" is what fails version 1.0, the one SetUp
  // left in the variable.
  Install("1.0", true, false);
  InstalledCandidate candidate;
  candidate.name = product_.c_str();
  candidate.flags = kCandidateVersionRange;  // no highest version: no range
  EXPECT_FALSE(TryInstalledCandidate(*app_, candidate));
  EXPECT_NE(std::string::npos, Protocol().find("Path-String for " + product_ + " not exist\n"));
  Install("1.1", true, true, false);
  // Without a range nothing moves the search on from 1.0, so the test has to select 1.1 itself.
  SetVariableText(kVarPathVersion, "1.1", kCodePageUtf8);
  EXPECT_FALSE(CheckInstalledCandidate(*app_, candidate));
  EXPECT_NE(std::string::npos, Protocol().find("Path for " + product_ + " [" + Folder("1.1") + "] not exist\n"));
}

}  // namespace
}  // namespace setup_ns
