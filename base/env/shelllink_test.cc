/*
 * Makes shortcuts with IDL_CreateShellLink and ShellLinkCreate and checks what they stored by
 * loading the links again through the shell's own COM object. The usual path is that the fixture's
 * SetUp runs first, the test writes a target into its tree_ and makes the link, and ReadLink fills
 * a LinkInfo to compare. Paths go through Same, which ignores case, while descriptions and
 * arguments must match exactly. The icon lookup is tested at the end without the fixture, since it
 * reads no link back.
 */
#include "base/shelllink.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/test_tree.h"
#include "base/env.h"

namespace {

// Owns one COM reference and releases it at the end of the scope. out() hands over the bare
// pointer's address without releasing what it holds, so it is meant for a ComRef that is still
// empty.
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

// What the shell reads back from a link file, through the wide interface.
struct LinkInfo {
  std::wstring path;
  std::wstring working_folder;
  std::wstring description;
  std::wstring arguments;
  std::wstring icon_file;
  int icon_index = -1;
};

// Converts from the ANSI code page. The length of -1 makes the call convert the terminator too, so
// the text must fit in 1024 wide characters with it.
std::wstring Wide(const std::string& text) {
  wchar_t wide[1024];
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, 1024);
  return wide;
}

// False means that the link could not be loaded. A single text that cannot be read only becomes
// empty, so an expected L"" does not tell an unset text from an unreadable one.
bool ReadLink(const std::string& link_path, LinkInfo* info) {
  ComRef<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              link.out()))) {
    return false;
  }
  ComRef<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.out()))) return false;
  if (FAILED(file->Load(Wide(link_path).c_str(), STGM_READ))) return false;
  wchar_t text[1024];
  WIN32_FIND_DATAW data;
  // SLGP_RAWPATH asks for the path as stored, with environment variables left unexpanded. Each
  // result is copied into info before the next call reuses the buffer.
  info->path = SUCCEEDED(link->GetPath(text, 1024, &data, SLGP_RAWPATH)) ? text : L"";
  info->working_folder = SUCCEEDED(link->GetWorkingDirectory(text, 1024)) ? text : L"";
  info->description = SUCCEEDED(link->GetDescription(text, 1024)) ? text : L"";
  info->arguments = SUCCEEDED(link->GetArguments(text, 1024)) ? text : L"";
  info->icon_file = SUCCEEDED(link->GetIconLocation(text, 1024, &info->icon_index)) ? text : L"";
  return true;
}

bool Same(const std::string& expected, const std::wstring& actual) {
  return lstrcmpiW(Wide(expected).c_str(), actual.c_str()) == 0;
}

class ShellLink : public ::testing::Test {
 protected:
  // ReadLink's CoCreateInstance fails on a thread where COM is not initialised, so this comes
  // before the test's body.
  void SetUp() override { IDL_CoInitializeOnce(); }
  static std::string Head(const TestTree& tree, const std::string& relative) {
    return tree.Read(relative).substr(0, 8);
  }
  TestTree tree_;
};

// The explicit length is needed because the bytes contain zeros: without it the string would end
// after the first byte.
const std::string kLinkHeader("\x4C\x00\x00\x00\x01\x14\x02\x00", 8);

TEST_F(ShellLink, ToAFile) {
  const std::string target = tree_.Write("app\\prog.exe", "MZ");
  // The name is given without an extension, and the link is expected at Prog.lnk.
  ASSERT_TRUE(IDL_CreateShellLink(target.c_str(), tree_.Path("Prog").c_str()));
  EXPECT_EQ(kLinkHeader, Head(tree_, "Prog.lnk"));
  LinkInfo info;
  ASSERT_TRUE(ReadLink(tree_.Path("Prog.lnk"), &info));
  EXPECT_TRUE(Same(target, info.path));
  EXPECT_TRUE(Same(tree_.Path("app"), info.working_folder));
  EXPECT_EQ(L"", info.arguments);
}

TEST_F(ShellLink, RelativeTargetIsTakenFromTheCurrentFolder) {
  tree_.Write("doc.txt", "x");
  char saved[MAX_PATH];
  GetCurrentDirectoryA(sizeof(saved), saved);
  ASSERT_TRUE(SetCurrentDirectoryA(tree_.root().c_str()));
  // The current folder belongs to the whole process, and a failed ASSERT leaves the test at once.
  // The result is therefore kept and checked only after the old folder is set again.
  const bool made = IDL_CreateShellLink("doc.txt", tree_.Path("Doc").c_str());
  SetCurrentDirectoryA(saved);
  ASSERT_TRUE(made);
  LinkInfo info;
  ASSERT_TRUE(ReadLink(tree_.Path("Doc.lnk"), &info));
  EXPECT_TRUE(Same(tree_.Path("doc.txt"), info.path));
  EXPECT_TRUE(Same(tree_.root(), info.working_folder));
}

TEST_F(ShellLink, ToAWebAddressInAnyCase) {
  const char* const address = "HTTPS://www.example.com/help";
  ASSERT_TRUE(IDL_CreateShellLink(address, tree_.Path("Web").c_str()));
  EXPECT_EQ(kLinkHeader, Head(tree_, "Web.lnk"));
  LinkInfo info;
  ASSERT_TRUE(ReadLink(tree_.Path("Web.lnk"), &info));
  EXPECT_EQ(L"", info.working_folder);  // a web address has no folder
  char icon[MAX_PATH];
  int index = -1;
  // The expected icon is whatever this machine gives for .html; where it gives none, the icon is
  // not checked.
  if (IDL_FileIcon(".html", icon, sizeof(icon), &index)) {
    EXPECT_TRUE(Same(icon, info.icon_file));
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
  EXPECT_EQ(L"Description", info.description);
  EXPECT_EQ(L"-a -b", info.arguments);
  EXPECT_TRUE(Same(tree_.root(), info.working_folder));
  EXPECT_TRUE(Same(target, info.icon_file));
  EXPECT_EQ(3, info.icon_index);

  const std::string bare = tree_.Path("bare.lnk");
  // Empty and null texts must both count as not given. Reusing info is fine because ReadLink
  // assigns every text anew, so nothing of the full link remains.
  EXPECT_EQ(S_OK, ShellLinkCreate(target.c_str(), bare.c_str(), "", nullptr, "", nullptr, 7));
  ASSERT_TRUE(ReadLink(bare, &info));
  EXPECT_EQ(L"", info.description);
  EXPECT_EQ(L"", info.arguments);
  EXPECT_EQ(L"", info.working_folder);
  EXPECT_EQ(L"", info.icon_file);
}

// A folder named outside ASCII: the link's target (kept in narrow texts
// too, which a reader of another code page reads as other letters) names it
// by its short form, which is ASCII and the same file; the working folder
// (kept in UTF-16) keeps the name as it is. Names in ASCII stay as they are.
TEST_F(ShellLink, ANameOutsideAsciiIsGivenInItsShortForm) {
  const std::string folder = tree_.MakeDir("Korval \xE9");
  if (GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // Wine keeps file names in its locale's character set.
    GTEST_SKIP() << "this machine's file names take no letter outside ASCII";
  }
  const std::string target = tree_.Write("Korval \xE9\\Long program name.exe", "MZ");
  ASSERT_TRUE(IDL_CreateShellLink(target.c_str(), tree_.Path("Accent").c_str()));
  LinkInfo info;
  ASSERT_TRUE(ReadLink(tree_.Path("Accent.lnk"), &info));
  for (wchar_t c : info.path) EXPECT_LT(c, 0x80) << "not ASCII: the target as read back";
  // Only the accented folder is shortened: the program's own name is long but ASCII, and must come
  // back unchanged.
  EXPECT_EQ(L"\\Long program name.exe", info.path.substr(info.path.find_last_of(L'\\')));
  EXPECT_TRUE(Same(tree_.root(), info.path.substr(0, tree_.root().size())));
  wchar_t long_path[1024];
  // Expanding the short names again shows that the stored path still leads to the same file.
  ASSERT_NE(0u, GetLongPathNameW(info.path.c_str(), long_path, 1024));
  EXPECT_TRUE(Same(target, long_path));
  EXPECT_TRUE(Same(folder, info.working_folder));
}

TEST_F(ShellLink, LinkInAMissingFolderFails) {
  const std::string target = tree_.Write("t.exe", "MZ");
  EXPECT_FALSE(IDL_CreateShellLink(target.c_str(), tree_.Path("no\\such\\Link").c_str()));
  // The topmost missing folder is checked, so this also shows that no part of the path was
  // created.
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
    // The junk text and the index of -1 make a call that returns true without filling them fail
    // the checks below.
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
  // The extension must be exactly .html in any case; a shorter form or a whole file name is
  // refused.
  EXPECT_FALSE(IDL_HtmlIconFile(".htm", icon, sizeof(icon), &index));
  EXPECT_FALSE(IDL_HtmlIconFile("page.html", icon, sizeof(icon), &index));
  // The name url.dll and its terminator alone fill 8 bytes, so the full path with its folder
  // cannot fit and the call must fail.
  char small[8];
  EXPECT_FALSE(IDL_HtmlIconFile(".html", small, sizeof(small), &index));
}

}  // namespace
