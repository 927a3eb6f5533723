// An install and an uninstall driven the way the setup drives the base
// library: the options come from an args file, the payload is found with the
// scanner and copied, the install is recorded in the registry with undo lists
// and a shortcut, and the uninstall walks those records back to nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/args.h"
#include "base/doserror.h"
#include "base/env.h"
#include "base/testing/test_tree.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/registry.h"
#include "base/reglist.h"
#include "base/scandir.h"
#include "base/shelllink.h"

namespace {

constexpr int32_t kHKCU = REGROOT_CURRENT_USER;
// A top key of its own: the registry tests remove their shared parent
// "Software\KorvalTest" whenever they find it empty, which would race with
// this program making its keys below it.
const char kTestKey[] = "Software\\KorvalScenarioTest";

struct Options {
  std::string target;
  std::string name;
  std::string files;
  bool dry = false;
};

// The options template of this scenario; the slots are 64-bit, one per item.
bool ReadOptions(const std::string& ops_path, Options* options) {
  uint64_t slots[4] = {};
  T_ArgsResult* args =
      ArgsParseFile(ops_path.c_str(), "TARGET/K/A,NAME/K,FILES/K,DRY/S", slots, sizeof(slots));
  if (args == nullptr) return false;
  options->target = reinterpret_cast<const char*>(slots[0]);
  options->name = slots[1] ? reinterpret_cast<const char*>(slots[1]) : "Mirelanta";
  options->files = slots[2] ? reinterpret_cast<const char*>(slots[2]) : "";
  options->dry = slots[3] != 0;
  ArgsFree(args);
  return true;
}

// Every file below `root` whose name matches `patterns`, as paths relative
// to the root.
std::vector<std::string> FindPayload(const std::string& root, const std::string& patterns) {
  std::vector<std::string> found;
  scandir_ns::ScanStackHolder stack;
  scandir_ns::NewScanStack(stack);
  scandir_ns::ScanDirHolder top;
  scandir_ns::NewScanDirPatterns(top, root.c_str(), patterns.c_str(), nullptr);
  bool more = scandir_ns::T_ScanStack::Enter(*stack, std::move(top));
  while (more) {
    scandir_ns::IDC_ScanDirInterface* entry = stack->IteratorAt(-1);
    char full[2048];
    entry->FullPath(full, sizeof(full));
    if (entry->IsDirectory()) {
      scandir_ns::ScanDirHolder sub;
      entry->OpenSubdir(sub);
      if (scandir_ns::T_ScanStack::Enter(*stack, std::move(sub))) continue;
    } else {
      found.push_back(std::string(full).substr(root.size() + 1));
    }
    more = scandir_ns::T_ScanStack::Advance(*stack);
  }
  return found;
}

std::string Join(const std::string& folder, const std::string& name) {
  char path[2048];
  strcpy(path, folder.c_str());
  EXPECT_TRUE(IDL_AddPart(path, name.c_str(), sizeof(path)));
  return path;
}

class InstallScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    IDL_RegisteryRemoveDir(kHKCU, kTestKey, 1);
    tree_.Write("payload\\Mirelanta.exe", std::string("MZ\x90\0\x03", 5) + std::string(3000, 'x'));
    tree_.Write("payload\\data\\looks.dat", std::string(70000, '\x7f'));
    tree_.Write("payload\\data\\notes.txt", "line one\nline two\n");
    tree_.Write("payload\\docs\\readme.txt", "read me\r\n");
    tree_.Write("payload\\docs\\draft.tmp", "never installed");
    target_ = tree_.Path("Program Files\\Korval\\Mirelanta");
    tree_.Write("ops.txt",
                "# options of this run\n"
                "TARGET=\"" + target_ + "\"\n"
                "  # a comment after blanks\n"
                "NAME=Mirelanta FILES=\"*.exe;*.dat;*.txt\"\n");
  }
  void TearDown() override { IDL_RegisteryRemoveDir(kHKCU, kTestKey, 1); }

  TestTree tree_;
  std::string target_;
};

TEST_F(InstallScenario, InstallsRecordsAndUninstallsWithoutTrace) {
  Options options;
  ASSERT_TRUE(ReadOptions(tree_.Path("ops.txt"), &options));
  EXPECT_EQ(target_, options.target);
  EXPECT_EQ("Mirelanta", options.name);
  EXPECT_FALSE(options.dry);

  // Install: copy what the patterns select, making folders as needed.
  const std::string payload = tree_.Path("payload");
  std::vector<std::string> files = FindPayload(payload, options.files);
  EXPECT_EQ((std::set<std::string>{"Mirelanta.exe", "data\\looks.dat", "data\\notes.txt",
                                   "docs\\readme.txt"}),
            std::set<std::string>(files.begin(), files.end()));
  std::string undo_files;
  for (const std::string& file : files) {
    const std::string to = Join(options.target, file);
    char folder[2048];
    strcpy(folder, to.c_str());
    *IDL_PathPart(folder) = 0;
    ASSERT_GE(IDL_MakeDirPath(folder), 0) << folder;
    ASSERT_GE(IDL_CopyFile(Join(payload, file).c_str(), to.c_str(), 0), 0) << IDL_IoErrText();
    undo_files += to + ";";
  }
  EXPECT_EQ(tree_.Read("payload\\data\\looks.dat"),
            tree_.Read("Program Files\\Korval\\Mirelanta\\data\\looks.dat"));

  // Record it: install folder, undo list with an empty element at its end
  // (as the setup's lists have), and a shortcut.
  const std::string product_key = std::string(kTestKey) + "\\" + options.name;
  const std::string version_key = product_key + "\\4.0";
  ASSERT_TRUE(IDL_RegisteryWriteDirectString(kHKCU, version_key.c_str(), "path", options.target.c_str()));
  ASSERT_TRUE(IDL_RegisteryWriteDirectString(kHKCU, (version_key + "\\uninstall-path").c_str(), "files",
                                             undo_files.c_str()));
  const std::string link = Join(options.target, "Mirelanta");
  ASSERT_TRUE(IDL_CreateShellLink(Join(options.target, "Mirelanta.exe").c_str(), link.c_str()));
  EXPECT_EQ("L", tree_.Read("Program Files\\Korval\\Mirelanta\\Mirelanta.lnk").substr(0, 1));

  // A later run finds the install through a registry search.
  T_RegListRequest request = {kHKCU, kTestKey, REGTYPE_STRING, "*\\*\\path"};
  ListingPtr<T_RegList> found(IDL_RegisteryListMatch(&request, 1));
  ASSERT_TRUE(found);
  T_RegEntry* entry = found->Next(nullptr, nullptr);
  ASSERT_NE(nullptr, entry);
  char installed[2048];
  ASSERT_TRUE(found->ReadString(entry, installed, sizeof(installed)));
  EXPECT_EQ(options.target, installed);
  EXPECT_EQ(nullptr, found->Next(entry, nullptr));

  // Uninstall: walk the undo list (empty elements are skipped), then the
  // install folder with whatever is left, then the registry records.
  char list[8192];
  ASSERT_TRUE(IDL_RegisteryReadString(kHKCU, (version_key + "\\uninstall-path").c_str(), "files",
                                      list, sizeof(list)));
  int deleted = 0;
  for (char* item = strtok(list, ";"); item != nullptr; item = strtok(nullptr, ";")) {
    EXPECT_EQ(0, IDL_Delete(item, 0, 1, 0, nullptr, nullptr, nullptr)) << item;
    ++deleted;
  }
  EXPECT_EQ(4, deleted);
  EXPECT_EQ(0, IDL_DeleteAll(tree_.Path("Program Files").c_str())) << IDL_IoErrText();
  EXPECT_FALSE(IDL_FileExists(tree_.Path("Program Files").c_str()));
  EXPECT_TRUE(IDL_FileExists(tree_.Path("payload\\docs\\draft.tmp").c_str()));

  // An empty key path from a damaged list must not reach the hive.
  EXPECT_FALSE(IDL_RegisteryRemoveDir(kHKCU, "", 1));
  EXPECT_TRUE(IDL_RegisteryRemoveDir(kHKCU, product_key.c_str(), 1));
  EXPECT_EQ(0, IDL_RegisteryValueType(kHKCU, product_key.c_str(), nullptr));
  EXPECT_EQ(1, IDL_RegisteryValueType(kHKCU, kTestKey, nullptr));
}

TEST_F(InstallScenario, ArgsFileWithoutTheRequiredTargetIsRefused) {
  tree_.Write("ops.txt", "# no target here\nNAME=Other\n");
  Options options;
  EXPECT_FALSE(ReadOptions(tree_.Path("ops.txt"), &options));
}

}  // namespace
