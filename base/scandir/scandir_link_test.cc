// A tree walk never descends into a junction or directory link.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "scandir_test_util.h"

namespace {

// The Unix name of a path under Wine; empty elsewhere.
std::string UnixPath(const std::string& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  auto to_unix = reinterpret_cast<ToUnix>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"));
  if (to_unix == nullptr) return "";
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
  char* unix_name = to_unix(wide);
  const std::string result = unix_name ? unix_name : "";
  HeapFree(GetProcessHeap(), 0, unix_name);
  return result;
}

// Runs a Unix program under Wine and waits until `path` exists (or not).
bool RunUnixUntil(const char* program, std::string command, const std::string& path,
                  bool exists) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  FileHandle owned_process(process.hProcess);
  FileHandle owned_thread(process.hThread);
  for (int tries = 0; tries < 200; ++tries) {
    if ((GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) == exists) return true;
    Sleep(25);
  }
  return false;
}

// A directory link: a symbolic link where Windows allows one, else (under
// Wine, which shows a Unix link to a folder as a reparse point) a Unix link.
class DirectoryLink {
 public:
  DirectoryLink(const std::string& link, const std::string& target) : link_(link) {
    if (CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) &&
        IsLink()) {
      return;
    }
    const std::string unix_link = UnixPath(link);
    const std::string unix_target = UnixPath(target);
    if (unix_link.empty() || unix_target.empty()) return;
    // Wine splits the command line by the Windows rules: double quotes.
    unix_made_ = RunUnixUntil("/bin/ln", "/bin/ln -s \"" + unix_target + "\" \"" + unix_link + "\"",
                              link, true);
  }
  // Wine's RemoveDirectoryA would follow the link, so it goes the way it came.
  ~DirectoryLink() {
    if (unix_made_) {
      RunUnixUntil("/bin/rm", "/bin/rm -f \"" + UnixPath(link_) + "\"", link_, false);
    } else {
      RemoveDirectoryA(link_.c_str());
    }
  }
  DirectoryLink(const DirectoryLink&) = delete;
  DirectoryLink& operator=(const DirectoryLink&) = delete;

  bool IsLink() const {
    const DWORD attributes = GetFileAttributesA(link_.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  }

 private:
  std::string link_;
  bool unix_made_ = false;
};

TEST_F(ScanTreeTest, WalkDeliversALinkButNeverDescendsIntoIt) {
  MakeDir("walk");
  MakeFile("walk\\a.txt", "a");
  MakeDir("walk\\inner");
  DirectoryLink link(Path("walk\\inner\\link"), Path("sub1"));
  if (!link.IsLink()) GTEST_SKIP() << "no directory link can be made here";

  EXPECT_EQ((std::set<std::string>{"a.txt", "inner\\", "inner\\link\\"}),
            WalkTree(Path("walk"), nullptr));
}

}  // namespace
