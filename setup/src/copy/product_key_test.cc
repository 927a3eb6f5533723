#include "setup/product_key.h"

#include <string>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/registry.h"
#include "base/testing/directory_link.h"
#include "setup/jobs.h"
#include "testing/setup_test_util.h"

namespace setup_ns {
namespace {

// A product of the test's own under HKLM "SOFTWARE\Korval".
class ProductKeyTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    app_ = NewSetupApplication();
    ASSERT_TRUE(app_);
    product_ = "setup-test-" + std::to_string(GetCurrentProcessId());
    SetVariableText(kVarProductName, product_.c_str(), kCodePageSystem);
    SetVariableText(kVarPathVersion, "1.0", kCodePageSystem);
    SetVariableNumber(kVarDoModify, 1);
    IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, ProductRoot().c_str(), 1);
  }
  void TearDown() override {
    IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, ProductRoot().c_str(), 1);
    app_.Release();
    SetupTest::TearDown();
  }

  std::string ProductRoot() const { return "SOFTWARE\\Korval\\" + product_; }
  std::string RecordsKey() const { return ProductRoot() + "\\1.0\\uninstall-path"; }
  void SetRecords(const std::string& kind, const std::string& list) {
    IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, RecordsKey().c_str(), kind.c_str(), list.c_str());
  }
  std::string Records(const char* kind) { return Text(ReadUninstallRecords(*app_, kind)); }
  // The lists as the registry holds them, past any batch.
  std::string RegistryRecords() {
    std::string lists;
    for (const char* kind : {kRecordCopy, kRecordCopyPlace, kRecordRegDirUser}) {
      char value[65536] = "";
      IDL_RegisteryReadString(REGROOT_LOCAL_MACHINE, RecordsKey().c_str(), kind, value, sizeof(value));
      lists += std::string(lists.empty() ? "" : "|") + (value[0] != '\0' ? value : "<unset>");
    }
    return lists;
  }

  SetupApplicationHolder app_;
  std::string product_;
};

TEST_F(ProductKeyTest, SoftwareItemRoundTrip) {
  T_String folder;
  EXPECT_FALSE(ReadInstallPath(*app_, &folder));
  SetVariableText(kVarDstEnterAppPath, "C:\\Program Files\\Korval\\Test-1.0", kCodePageSystem);
  ASSERT_TRUE(WriteSoftwareItem(*app_));
  ASSERT_TRUE(ReadInstallPath(*app_, &folder));
  EXPECT_EQ("C:\\Program Files\\Korval\\Test-1.0", Text(folder));
  EXPECT_TRUE(AddUninstall(*app_, kRecordCopy, "C:\\x"));
  EXPECT_TRUE(RemoveSoftwareItem(*app_));
  EXPECT_EQ(0, IDL_RegisteryValueType(REGROOT_LOCAL_MACHINE, (ProductRoot() + "\\1.0").c_str(), nullptr));
  EXPECT_EQ("<unset>", Records(kRecordCopy));
}

TEST_F(ProductKeyTest, AddUninstallRecordsWholeEntriesOnce) {
  struct Case {
    const char* list;  // null: no value
    const char* entry;
    const char* after;
  };
  const Case cases[] = {
      {nullptr, "C:\\a", "C:\\a"},
      {"", "C:\\a", "C:\\a"},
      {"C:\\a", "C:\\a", "C:\\a"},
      {"C:\\b;C:\\a;C:\\c", "C:\\a", "C:\\b;C:\\a;C:\\c"},
      // The first occurrence is not a whole entry: appended.
      {"C:\\abc", "C:\\a", "C:\\abc;C:\\a"},
      {"C:\\a\\x;C:\\a", "C:\\a", "C:\\a\\x;C:\\a;C:\\a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, ProductRoot().c_str(), 1);
    if (c.list != nullptr) SetRecords(kRecordCopy, c.list);
    EXPECT_TRUE(AddUninstall(*app_, kRecordCopy, c.entry));
    EXPECT_EQ(c.after, Records(kRecordCopy));
  }
  // An entry holding ';' would come apart at uninstall: refused.
  EXPECT_FALSE(AddUninstall(*app_, kRecordCopy, "C:\\Windows;C:\\x"));
  EXPECT_EQ("C:\\a\\x;C:\\a;C:\\a", Records(kRecordCopy));
  EXPECT_NE(std::string::npos, Protocol().find("\"C:\\Windows;C:\\x\" holds a \";\" and is not recorded"));
}

TEST_F(ProductKeyTest, LongListsKeepEveryRecord) {
  std::string list;
  for (int i = 0; list.size() < 100000; ++i) list += (list.empty() ? "" : ";") + std::string("C:\\folder\\file-") +
                                                     std::to_string(i) + ".dat";
  SetRecords(kRecordCopy, list);
  EXPECT_TRUE(AddUninstall(*app_, kRecordCopy, "C:\\folder\\file-1.dat"));
  EXPECT_EQ(list, Records(kRecordCopy));
  EXPECT_TRUE(AddUninstall(*app_, kRecordCopy, "C:\\new"));
  EXPECT_EQ(list + ";C:\\new", Records(kRecordCopy));
}

// A batch keeps the lists in memory: the same random entries (repeats, and
// entries that are the start of others) through a batch and without one
// leave the same lists after every step, and a batch that ends writes what
// waits.
TEST_F(ProductKeyTest, BatchedRecordsMatchPlainRecords) {
  const char* const pieces[] = {"C:\\p\\a", "C:\\p\\a.dll", "C:\\p\\sub\\a", "C:\\q\\b", "D:\\p\\a"};
  uint32_t seed = 73;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  std::vector<std::pair<const char*, std::string>> steps;
  for (int i = 0; i < 400; ++i) {
    std::string entry = pieces[next() % 5];
    if (next() % 3 != 0) entry += std::to_string(next() % 150);
    steps.emplace_back(next() % 4 == 0 ? kRecordRegDirUser : kRecordCopy, entry);
  }
  SetRecords(kRecordCopy, "C:\\p\\a1;C:\\p\\a");
  std::vector<std::string> plain;
  for (const auto& step : steps) {
    EXPECT_TRUE(AddUninstall(*app_, step.first, step.second.c_str()));
    plain.push_back(Records(kRecordCopy) + "|" + Records(kRecordCopyPlace) + "|" + Records(kRecordRegDirUser));
  }

  IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, ProductRoot().c_str(), 1);
  SetRecords(kRecordCopy, "C:\\p\\a1;C:\\p\\a");
  {
    const UninstallRecordBatch batch;
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(AddUninstall(*app_, steps[i].first, steps[i].second.c_str()));
      // Reading now and then: the batch goes on from what it wrote. The last
      // steps wait for the batch's end.
      if (next() % 8 == 0 && i + 10 < steps.size()) {
        EXPECT_EQ(plain[i], Records(kRecordCopy) + "|" + Records(kRecordCopyPlace) + "|" + Records(kRecordRegDirUser));
      }
    }
    EXPECT_NE(plain.back(), RegistryRecords()) << "a batch writes in batches";
  }
  EXPECT_EQ(plain.back(), RegistryRecords());
}

TEST_F(ProductKeyTest, EmptyOrNestedKeyPartsAreRefused) {
  // A sibling version of the same product, and the maker's key itself.
  IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, (ProductRoot() + "\\2.0").c_str(), "path", "C:\\keep");
  struct Case {
    const char* name;  // null: the test's product
    const char* version;
  };
  const Case cases[] = {{nullptr, ""}, {"", "1.0"}, {nullptr, "..\\2.0"}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SetVariableText(kVarProductName, c.name != nullptr ? c.name : product_.c_str(), kCodePageSystem, true);
    SetVariableText(kVarPathVersion, c.version, kCodePageSystem, true);
    T_String path;
    EXPECT_FALSE(MakeProductKeyPath(*app_, &path));
    EXPECT_TRUE(RemoveSoftwareItem(*app_));
    EXPECT_FALSE(WriteSoftwareItem(*app_));
    EXPECT_FALSE(AddUninstall(*app_, kRecordCopy, "C:\\x"));
    EXPECT_NE(0, IDL_RegisteryValueType(REGROOT_LOCAL_MACHINE, (ProductRoot() + "\\2.0").c_str(), "path"));
  }
  EXPECT_NE(std::string::npos, Protocol().find("Refused product key: name \"" + product_ + "\", path version \"\"\n"));
}

// The folder a "copy" entry was made in becomes a place the uninstall may
// take entries from; a folder at the top of a drive never does.
TEST_F(ProductKeyTest, CopyEntriesRecordTheirFolders) {
  for (const char* entry : {"C:\\hosts\\Editor\\plugins\\fx.prm", "C:\\hosts\\Editor\\plugins\\\\fx2.prm",
                            "C:\\hosts\\Editor\\plugins\\sub\\..\\fx3.prm", "C:\\top\\x", "C:\\y"}) {
    EXPECT_TRUE(AddUninstall(*app_, kRecordCopy, entry));
  }
  EXPECT_EQ("C:\\hosts\\Editor\\plugins", Records(kRecordCopyPlace));
  EXPECT_TRUE(AddUninstall(*app_, kRecordRegDirUser, "Software\\Korval\\x"));
  EXPECT_EQ("C:\\hosts\\Editor\\plugins", Records(kRecordCopyPlace));
  // An entry an earlier setup recorded without its folder: recorded again,
  // it brings the folder.
  SetRecords(kRecordCopy, "C:\\old\\place\\x.dll");
  EXPECT_TRUE(AddUninstall(*app_, kRecordCopy, "C:\\old\\place\\x.dll"));
  EXPECT_EQ("C:\\old\\place\\x.dll", Records(kRecordCopy));
  EXPECT_EQ("C:\\hosts\\Editor\\plugins;C:\\old\\place", Records(kRecordCopyPlace));
}

TEST_F(ProductKeyTest, RecordJobsFromTheLists) {
  AddRemoveCopyRecordsJob(*app_, "Delete components\n\t");
  EXPECT_EQ(0, CountJobs());  // no "copy" value: no job
  IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, (ProductRoot() + "\\1.0").c_str(), "path", "C:\\Prog\\P");
  // Only what lies inside the product makes it into the jobs.
  SetRecords(kRecordCopy, "C:\\Prog\\P\\x;C:\\victim;C:\\Prog\\P\\y");
  SetRecords(kRecordRegDirUser, "Software;" + ProductRoot() + "\\1.0\\A");
  AddRemoveCopyRecordsJob(*app_, "Delete components\n\t");
  AddRemoveRegistryRecordsJob(*app_, "Delete keys\n\t", kRecordRegDirUser, 0x1001);
  AddRemSoftwareItemJob(*app_, "Delete application registry entries");
  ASSERT_EQ(3, CountJobs());
  EXPECT_EQ(100, GetJobPriority(0));
  EXPECT_EQ(99, GetJobPriority(1));
  EXPECT_EQ(1, GetJobPriority(2));
  EXPECT_EQ(2, GetJob(*app_, 1)->Weight());
  T_String title;
  GetJob(*app_, 1)->Title(&title);
  EXPECT_EQ(0u, Text(title).find("Delete components\n\tC:\\Prog\\P\\x\nC:\\Prog\\P\\y"));
  GetJob(*app_, 0)->Title(&title);
  EXPECT_EQ(0u, Text(title).find("Delete keys\n\t" + ProductRoot() + "\\1.0\\A"));
  EXPECT_NE(std::string::npos, Protocol().find("Uninstall record 'reg-dir-user' refused, it lies outside the product: "
                                               "\"Software\"\n"));
  FreeJobList();
}

// A link planted below the install folder after the jobs were listed (the
// wizard waits for the user in between) carries no removal out of it.
TEST_F(ProductKeyTest, CopyRecordsAreCheckedAgainWhenRemoved) {
  tree_.Write("install\\sub\\x.dll", "x");
  tree_.Write("outside\\x.dll", "keep");
  IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, (ProductRoot() + "\\1.0").c_str(), "path",
                                 tree_.Path("install").c_str());
  SetRecords(kRecordCopy, tree_.Path("install\\sub\\x.dll"));
  AddRemoveCopyRecordsJob(*app_, "Delete components\n\t");
  ASSERT_EQ(1, CountJobs());
  IDL_DeleteAll(tree_.Path("install\\sub").c_str());
  base_testing::DirectoryLinks links;
  ASSERT_TRUE(links.Make(tree_.Path("install\\sub"), tree_.Path("outside")));
  SilentProgress progress;
  EXPECT_TRUE(GetJob(*app_, 0)->Run(progress));
  EXPECT_EQ("keep", tree_.Read("outside\\x.dll"));
  EXPECT_NE(std::string::npos, Protocol().find("Uninstall record 'copy' refused, it lies outside the product: \"" +
                                               tree_.Path("install\\sub\\x.dll") + "\"\n"));
  FreeJobList();
}

}  // namespace
}  // namespace setup_ns
