#include "base/shelllink.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "base/testing/test_tree.h"
#include "base/env.h"

namespace {

template <typename Interface>
class ComRef {
 public:
  ~ComRef() {
    if (pointer_) pointer_->Release();
  }
  Interface* operator->() const { return pointer_; }
  Interface* get() const { return pointer_; }
  void** out() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

// What the shell reads back from a link file.
struct LinkInfo {
  std::string path;
  std::string working_folder;
  std::string description;
  std::string arguments;
  std::string icon_file;
  int icon_index = -1;
};

bool ReadLink(const std::string& link_path, LinkInfo* info) {
  ComRef<IShellLinkA> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              link.out()))) {
    return false;
  }
  ComRef<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.out()))) return false;
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, link_path.c_str(), -1, wide, MAX_PATH);
  if (FAILED(file->Load(wide, STGM_READ))) return false;
  char text[1024];
  WIN32_FIND_DATAA data;
  info->path = SUCCEEDED(link->GetPath(text, sizeof(text), &data, SLGP_RAWPATH)) ? text : "";
  info->working_folder =
      SUCCEEDED(link->GetWorkingDirectory(text, sizeof(text))) ? text : "";
  info->description = SUCCEEDED(link->GetDescription(text, sizeof(text))) ? text : "";
  info->arguments = SUCCEEDED(link->GetArguments(text, sizeof(text))) ? text : "";
  info->icon_file =
      SUCCEEDED(link->GetIconLocation(text, sizeof(text), &info->icon_index)) ? text : "";
  return true;
}

class ShellLink : public ::testing::Test {
 protected:
  void SetUp() override { IDL_CoInitializeOnce(); }
  static std::string Head(const TestTree& tree, const std::string& relative) {
    return tree.Read(relative).substr(0, 8);
  }
  TestTree tree_;
};

const std::string kLinkHeader("\x4C\x00\x00\x00\x01\x14\x02\x00", 8);

TEST_F(ShellLink, ToAFile) {
  const std::string target = tree_.Write("app\\prog.exe", "MZ");
  ASSERT_TRUE(IDL_CreateShellLink(target.c_str(), tree_.Path("Prog").c_str()));
  EXPECT_EQ(kLinkHeader, Head(tree_, "Prog.lnk"));
  LinkInfo info;
  ASSERT_TRUE(ReadLink(tree_.Path("Prog.lnk"), &info));
  EXPECT_EQ(0, lstrcmpiA(target.c_str(), info.path.c_str())) << info.path;
  EXPECT_EQ(0, lstrcmpiA(tree_.Path("app").c_str(), info.working_folder.c_str()))
      << info.working_folder;
  EXPECT_EQ("", info.arguments);
}

TEST_F(ShellLink, RelativeTargetIsTakenFromTheCurrentFolder) {
  tree_.Write("doc.txt", "x");
  char saved[MAX_PATH];
  GetCurrentDirectoryA(sizeof(saved), saved);
  ASSERT_TRUE(SetCurrentDirectoryA(tree_.root().c_str()));
  const bool made = IDL_CreateShellLink("doc.txt", tree_.Path("Doc").c_str());
  SetCurrentDirectoryA(saved);
  ASSERT_TRUE(made);
  LinkInfo info;
  ASSERT_TRUE(ReadLink(tree_.Path("Doc.lnk"), &info));
  EXPECT_EQ(0, lstrcmpiA(tree_.Path("doc.txt").c_str(), info.path.c_str())) << info.path;
  EXPECT_EQ(0, lstrcmpiA(tree_.root().c_str(), info.working_folder.c_str()))
      << info.working_folder;
}

TEST_F(ShellLink, ToAWebAddressInAnyCase) {
  const char* const address = "HTTPS://www.example.com/help";
  ASSERT_TRUE(IDL_CreateShellLink(address, tree_.Path("Web").c_str()));
  EXPECT_EQ(kLinkHeader, Head(tree_, "Web.lnk"));
  LinkInfo info;
  ASSERT_TRUE(ReadLink(tree_.Path("Web.lnk"), &info));
  EXPECT_EQ("", info.working_folder);  // a web address has no folder
  char icon[MAX_PATH];
  int index = -1;
  if (IDL_FileIcon(".html", icon, sizeof(icon), &index)) {
    EXPECT_EQ(0, lstrcmpiA(icon, info.icon_file.c_str())) << info.icon_file;
    EXPECT_EQ(index, info.icon_index);
  }
}

TEST_F(ShellLink, CreateSetsOnlyTheGivenTexts) {
  const std::string target = tree_.Write("t.exe", "MZ");
  const std::string link = tree_.Path("full.lnk");
  EXPECT_EQ(S_OK, ShellLinkCreate(target.c_str(), link.c_str(), "Description", "-a -b",
                                  tree_.root().c_str(), target.c_str(), 3));
  LinkInfo info;
  ASSERT_TRUE(ReadLink(link, &info));
  EXPECT_EQ("Description", info.description);
  EXPECT_EQ("-a -b", info.arguments);
  EXPECT_EQ(0, lstrcmpiA(tree_.root().c_str(), info.working_folder.c_str()));
  EXPECT_EQ(0, lstrcmpiA(target.c_str(), info.icon_file.c_str()));
  EXPECT_EQ(3, info.icon_index);

  const std::string bare = tree_.Path("bare.lnk");
  EXPECT_EQ(S_OK, ShellLinkCreate(target.c_str(), bare.c_str(), "", nullptr, "", nullptr, 7));
  ASSERT_TRUE(ReadLink(bare, &info));
  EXPECT_EQ("", info.description);
  EXPECT_EQ("", info.arguments);
  EXPECT_EQ("", info.working_folder);
  EXPECT_EQ("", info.icon_file);
}

TEST_F(ShellLink, LinkInAMissingFolderFails) {
  const std::string target = tree_.Write("t.exe", "MZ");
  EXPECT_FALSE(IDL_CreateShellLink(target.c_str(), tree_.Path("no\\such\\Link").c_str()));
  EXPECT_FALSE(tree_.Exists("no"));
}

TEST(FileIcon, HtmlTakesUrlDllOfTheSystemFolder) {
  char system[MAX_PATH];
  GetSystemDirectoryA(system, sizeof(system));
  const std::string url_dll = std::string(system) + "\\url.dll";
  if (GetFileAttributesA(url_dll.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no url.dll here";
  }
  for (const char* extension : {".html", ".HTML", ".Html"}) {
    char icon[MAX_PATH] = "junk";
    int index = -1;
    EXPECT_TRUE(IDL_HtmlIconFile(extension, icon, sizeof(icon), &index)) << extension;
    EXPECT_EQ(0, lstrcmpiA(url_dll.c_str(), icon)) << icon;
    EXPECT_EQ(0, index);
    index = -1;
    EXPECT_TRUE(IDL_FileIcon(extension, icon, sizeof(icon), &index)) << extension;
    EXPECT_EQ(0, index);
  }
  char icon[MAX_PATH];
  int index = -1;
  EXPECT_FALSE(IDL_HtmlIconFile(".htm", icon, sizeof(icon), &index));
  EXPECT_FALSE(IDL_HtmlIconFile("page.html", icon, sizeof(icon), &index));
  char small[8];
  EXPECT_FALSE(IDL_HtmlIconFile(".html", small, sizeof(small), &index));
}

}  // namespace
