#include "setup/record_scope.h"

#include <windows.h>
#include <aclapi.h>

#include <string>

#include "base/testing/directory_link.h"
#include "setup/admin_folder.h"
#include "setup/product_key.h"
#include "setup/run_files.h"
#include "testing/setup_test_util.h"

namespace setup_ns {
namespace {

class RecordScopeTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    tree_.Write("install\\sub\\file.dll", "x");
    tree_.Write("host\\plugins\\fx.prm", "x");
    tree_.Write("outside\\keep.txt", "x");
    install_ = tree_.Path("install");
    scope_.AddFolder(install_.c_str(), 1);
    scope_.AddFolder(tree_.Path("host\\plugins").c_str(), 2);
    // Places a damaged record could name: never taken.
    scope_.AddFolder("C:\\", 1);
    scope_.AddFolder("C:\\windows", 2);
    scope_.AddFolder("C:\\windows\\system32", 2);
    scope_.AddFolder(Profile().c_str(), 2);
    scope_.AddFolder("relative\\folder", 1);
    scope_.AddKey(false, "SOFTWARE\\Korval\\Product\\1.0");
    scope_.AddKey(true, "SOFTWARE\\Korval\\Product\\1.0");
    scope_.AddKey(true, "Software");
  }

  static std::string Profile() {
    char profile[MAX_PATH] = "";
    GetEnvironmentVariableA("USERPROFILE", profile, sizeof(profile));
    return profile;
  }

  std::string install_;
  RecordScope scope_;
};

struct Row {
  const char* kind;
  std::string list;
  std::string accepted;  // the list the uninstall then works on
  int32_t refused;
};

// Every spelling that leaves the product is refused whole; what stays
// inside is worked on in its one normalised form.
TEST_F(RecordScopeTest, RecordsOutsideTheProductAreRefused) {
  const std::string in = install_;
  const std::string host = tree_.Path("host\\plugins");
  const std::string outside = tree_.Path("outside");
  // A place spelled with its short name. Wine's short names are hashes of
  // the long ones, and one shared with a sibling would name that sibling:
  // this place's siblings have 8.3 names, where the tree's root has many
  // siblings in the temporary folder.
  const std::string long_place = tree_.Path("long place name");
  tree_.Write("long place name\\file.dll", "x");
  scope_.AddFolder(long_place.c_str(), 1);
  char short_path[MAX_PATH] = "";
  GetShortPathNameA(long_place.c_str(), short_path, sizeof(short_path));
  const char* short_leaf = strrchr(short_path, '\\') != nullptr ? strrchr(short_path, '\\') + 1 : "";
  ASSERT_NE(nullptr, strchr(short_leaf, '~')) << short_path;
  const std::string short_name = tree_.Path(short_leaf);
  std::string upper = in;
  CharUpperA(&upper[0]);
  const Row rows[] = {
      {kRecordCopy, "C:\\victim;C:\\victim2\\keep.txt", "", 2},
      {kRecordCopy, in + "\\..\\..\\..\\victim3;C:\\windows\\..\\victim4\\keep.txt", "", 2},
      {kRecordCopy, in + "\\..\\outside\\keep.txt;" + outside + "\\keep.txt;" + outside, "", 3},
      // The places themselves and the drives' roots.
      {kRecordCopy, in + ";" + in + "\\.;" + in + "\\sub\\..;" + host + ";C:\\;C:;\\", "", 7},
      // The system's folders are no places, even when recorded as such.
      {kRecordCopy, "C:\\windows\\system32\\kernel32.dll;C:\\windows;" + Profile() + "\\ntuser.dat", "", 3},
      // No drive path: relative, drive-relative, share and device paths.
      {kRecordCopy, "sub\\file.dll;C:sub;\\\\server\\share\\x;\\\\?\\" + in + "\\sub;\\\\.\\" + in + "\\sub", "", 5},
      // Names the system reads otherwise: a stream, a trailing dot or blank,
      // wildcards.
      {kRecordCopy, in + "\\sub:stream;" + in + "\\sub.;" + in + "\\sub ;" + in + "\\*", "", 4},
      // Inside: spelled with repeated and forward separators, dots, another
      // case, the short name; the deployed folder's files.
      {kRecordCopy, in + "\\\\sub//file.dll;" + in + "\\.\\sub\\x\\..\\file.dll;" + upper + "\\sub;" + short_name +
                        "\\file.dll;" + host + "\\fx.prm;" + host + "\\new\\;",
       in + "\\sub\\file.dll;" + in + "\\sub\\file.dll;" + upper + "\\sub;" + short_name + "\\file.dll;" +
           host + "\\fx.prm;" + host + "\\new",
       0},
      {kRecordRegisterService, "C:\\windows\\system32\\evil.dll;" + host + "\\fx.prm", host + "\\fx.prm", 1},
      // The registry: hives' top keys, the maker's and other products' keys.
      {kRecordRegDirUser, "Software;Software\\Microsoft;\\;SOFTWARE\\Korval;SOFTWARE\\Korval\\Product", "", 5},
      {kRecordRegDirMachine, "SOFTWARE\\Korval\\Product\\1.0\\..\\..\\..\\Microsoft;SOFTWARE\\Korval\\Product\\1.00;"
                             "SOFTWARE\\Korval\\Product\\2.0\\x;..\\SOFTWARE\\Korval\\Product\\1.0",
       "", 4},
      {kRecordRegDirMachine, "software\\korval\\PRODUCT\\1.0\\Cache;SOFTWARE\\\\Korval\\Product\\1.0\\.\\Sub\\",
       "software\\korval\\PRODUCT\\1.0\\Cache;SOFTWARE\\Korval\\Product\\1.0\\Sub", 0},
      // Values: the value's key must be the product's.
      {kRecordRegKeyUser, "SOFTWARE\\Korval\\Product\\1.0\\Window;SOFTWARE\\Korval\\Product\\language;Software",
       "SOFTWARE\\Korval\\Product\\1.0\\Window", 2},
      {kRecordRegKeyMachine, "SOFTWARE\\Korval\\Product\\1.0\\Window;SOFTWARE\\Korval\\Product\\1.0",
       "SOFTWARE\\Korval\\Product\\1.0\\Window", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.kind) + ": " + row.list);
    const int32_t before = RefusedRecordCount();
    EXPECT_EQ(row.accepted, ConfineRecordList(scope_, row.kind, row.list.c_str()));
    EXPECT_EQ(row.refused, RefusedRecordCount() - before);
  }
  EXPECT_NE(std::string::npos,
            Protocol().find("Uninstall record 'copy' refused, it lies outside the product: \"C:\\victim\"\n"));
}

// A folder on the way down from the place that is a link carries the entry
// out of it.
TEST_F(RecordScopeTest, LinksInsideAPlaceAreNotFollowed) {
  const std::string link = tree_.Path("install\\linked");
  base_testing::DirectoryLinks links;
  ASSERT_TRUE(links.Make(link, tree_.Path("outside")));
  const int32_t before = RefusedRecordCount();
  EXPECT_EQ("", scope_.ConfineFile((link + "\\keep.txt").c_str()));
  // The link itself is the product's: removing it leaves its target.
  EXPECT_EQ(link, scope_.ConfineFile(link.c_str()));
  EXPECT_EQ(before, RefusedRecordCount());
}

// The install folder goes whole: never a root or a folder of the system.
TEST_F(RecordScopeTest, InstallFoldersThatMayGoWhole) {
  EXPECT_TRUE(IsUsableInstallFolder(install_.c_str()));
  EXPECT_TRUE(IsUsableInstallFolder("C:\\Mirelanta"));
  for (const std::string& folder :
       {std::string("C:\\"), std::string("C:\\Program Files\\.."), std::string("C:\\windows"),
        std::string("C:\\Program Files"), std::string("c:\\users"), Profile(), std::string("Korval\\x")}) {
    EXPECT_FALSE(IsUsableInstallFolder(folder.c_str())) << folder;
  }
}

// Owner Administrators; a list cut off from the parent's that grants
// Administrators and SYSTEM all, and nobody else anything.
void ExpectAdminOnly(PSECURITY_DESCRIPTOR descriptor) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor, &owner, &defaulted));
  EXPECT_TRUE(owner != nullptr && IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_NE(0, control & SE_DACL_PROTECTED);
  BOOL present = FALSE;
  PACL list = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted));
  ASSERT_TRUE(present && list != nullptr);
  ASSERT_EQ(2u, list->AceCount);
  for (DWORD index = 0; index < list->AceCount; ++index) {
    void* entry = nullptr;
    ASSERT_TRUE(GetAce(list, index, &entry));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, allowed->Header.AceType);
    EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, allowed->Header.AceFlags);
    EXPECT_EQ(static_cast<DWORD>(FILE_ALL_ACCESS), allowed->Mask);
    PSID sid = reinterpret_cast<PSID>(&allowed->SidStart);
    EXPECT_TRUE(IsWellKnownSid(sid, index == 0 ? WinBuiltinAdministratorsSid : WinLocalSystemSid));
  }
}

// The restart copy's folder: new for each run, made with the list above.
// Read back with GetNamedSecurityInfo where the system keeps access lists
// of files (Wine 8 answers a list of its own making for every file).
TEST_F(RecordScopeTest, RestartFolderIsForAdministratorsAlone) {
  LocalDescriptor given;
  ASSERT_TRUE(MakeAdminOnlyDescriptor(&given));
  ExpectAdminOnly(given.get());

  const std::string temp = tree_.root() + "\\";
  const std::string folder = MakeRestartFolder(temp);
  ASSERT_NE("", folder);
  EXPECT_EQ(0u, folder.find(temp + "korval-uninstall-"));
  EXPECT_NE(folder, MakeRestartFolder(temp));
  std::wstring wide(folder.begin(), folder.end());
  LocalDescriptor read;
  PSID owner = nullptr;
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            GetNamedSecurityInfoW(&wide[0], SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                  &owner, nullptr, nullptr, nullptr, read.out()));
  const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  if (!wine) ExpectAdminOnly(read.get());

  // Earlier runs' folders go; a link planted under such a name goes without
  // what it leads to.
  RemoveEarlierRestartFolders(temp);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(folder.c_str()));
}

}  // namespace
}  // namespace setup_ns
