#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/doserror.h"
#include "base/files.h"
#include "test_tree.h"
#include "win_handles.h"

namespace {

// Every path below the root, relative, folders with a trailing "\\".
// Links are listed but not entered.
void Collect(const std::string& root, const std::string& relative, std::set<std::string>* out) {
  WIN32_FIND_DATAA data;
  T_FindHandle search(FindFirstFileA((root + "\\" + relative + "*").c_str(), &data));
  if (!search.valid()) return;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out->insert(relative + name + "\\");
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        Collect(root, relative + name + "\\", out);
      }
    } else {
      out->insert(relative + name);
    }
  } while (FindNextFileA(search.get(), &data));
}

std::set<std::string> Listing(const TestTree& tree, const std::string& folder) {
  std::set<std::string> out;
  Collect(tree.Path(folder), "", &out);
  return out;
}

TEST(Delete, PathItselfGivesTheCodes) {
  TestTree tree;
  errno = 0;
  EXPECT_EQ(0, IDL_Delete(tree.Path("missing").c_str(), 1, 1, 1, nullptr, nullptr, nullptr));
  EXPECT_EQ(2, IDL_IoErr());
  EXPECT_EQ(0, IDL_Delete(tree.Path("no\\such\\path").c_str(), 1, 1, 1, nullptr, nullptr, nullptr));
  EXPECT_EQ(2, IDL_IoErr());

  const std::string read_only = tree.Write("ro.txt", "x");
  SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(-1, IDL_Delete(read_only.c_str(), 1, 1, 1, nullptr, nullptr, nullptr));
  EXPECT_EQ(13, IDL_IoErr());
  EXPECT_TRUE(tree.Exists("ro.txt"));

  // A file while deleting files is off; the file patterns are not asked.
  const std::string file = tree.Write("f.txt", "x");
  EXPECT_EQ(-1, IDL_Delete(file.c_str(), 1, 0, 1, nullptr, nullptr, nullptr));
  EXPECT_EQ(1, IDL_IoErr());
  EXPECT_STREQ("undefined error-code", IDL_IoErrText());
  EXPECT_EQ(0, IDL_Delete(file.c_str(), 0, 1, 0, nullptr, "*.none", nullptr));
  EXPECT_FALSE(tree.Exists("f.txt"));
}

TEST(Delete, AllOfATree) {
  TestTree tree;
  tree.Write("t\\a.txt", "x");
  tree.Write("t\\sub\\b.bin", "x");
  tree.Write("t\\sub\\deeper\\c", "x");
  tree.MakeDir("t\\empty");
  EXPECT_EQ(0, IDL_DeleteAll(tree.Path("t").c_str()));
  EXPECT_EQ(0, IDL_IoErr());
  EXPECT_FALSE(tree.Exists("t"));
}

TEST(Delete, FilePatternKeepsExactlyTheFoldersThatStillHoldFiles) {
  TestTree tree;
  tree.Write("t\\keep.txt", "x");
  tree.Write("t\\a.tmp", "x");
  tree.Write("t\\s1\\b.tmp", "x");               // emptied: removed
  tree.Write("t\\s2\\c.txt", "x");               // keeps c.txt
  tree.Write("t\\s2\\d.TMP", "x");
  tree.Write("t\\s3\\s4\\e.tmp", "x");           // both removed
  tree.Write("t\\s5\\s6\\f.txt", "x");           // s6 keeps a file, so s5 stays
  tree.MakeDir("t\\s7");                         // empty: removed
  tree.Write("t\\z\\g.tmp", "x");                // after a kept sibling: still done
  EXPECT_EQ(0, IDL_Delete(tree.Path("t").c_str(), 1, 1, 1, nullptr, "*.tmp", nullptr));
  EXPECT_EQ(0, IDL_IoErr());
  const std::set<std::string> expected = {
      "keep.txt", "s2\\", "s2\\c.txt", "s5\\", "s5\\s6\\", "s5\\s6\\f.txt",
  };
  EXPECT_EQ(expected, Listing(tree, "t"));

  // The same tree once more from its deepest kept file: nothing but the
  // matching files goes when folders are not to be removed.
  tree.Write("u\\a.tmp", "x");
  tree.Write("u\\s1\\b.tmp", "x");
  tree.Write("u\\s1\\c.txt", "x");
  tree.MakeDir("u\\s2");
  EXPECT_EQ(0, IDL_Delete(tree.Path("u").c_str(), 0, 1, 1, nullptr, "*.tmp", nullptr));
  EXPECT_EQ((std::set<std::string>{"s1\\", "s1\\c.txt", "s2\\"}), Listing(tree, "u"));
}

TEST(Delete, FolderPatternsAndRecursion) {
  TestTree tree;
  tree.MakeDir("t\\empty_y");               // removed by the first try, name or not
  tree.Write("t\\full_x\\a", "x");          // emptied and matching: removed
  tree.Write("t\\full_y\\b", "x");          // emptied, not matching: stays
  tree.Write("t\\c", "x");
  EXPECT_EQ(0, IDL_Delete(tree.Path("t").c_str(), 1, 1, 1, "*_x", nullptr, nullptr));
  EXPECT_EQ((std::set<std::string>{"full_y\\"}), Listing(tree, "t"));

  // Without recursion the sub-folders are left alone and their parent stays.
  tree.Write("r\\a", "x");
  tree.Write("r\\sub\\b", "x");
  EXPECT_EQ(0, IDL_Delete(tree.Path("r").c_str(), 1, 1, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ((std::set<std::string>{"sub\\", "sub\\b"}), Listing(tree, "r"));

  // Files not to be deleted keep every folder.
  EXPECT_EQ(0, IDL_Delete(tree.Path("r").c_str(), 1, 0, 1, nullptr, nullptr, nullptr));
  EXPECT_EQ((std::set<std::string>{"sub\\", "sub\\b"}), Listing(tree, "r"));
}

TEST(Delete, FailingFileStopsTheDeleteWithItsCode) {
  TestTree tree;
  tree.Write("t\\a\\ro.txt", "x");
  SetFileAttributesA(tree.Path("t\\a\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(-1, IDL_DeleteAll(tree.Path("t").c_str()));
  EXPECT_EQ(13, IDL_IoErr());
  EXPECT_TRUE(tree.Exists("t\\a\\ro.txt"));

  // A file that another handle holds without delete sharing.
  tree.Write("u\\busy.txt", "x");
  T_FileHandle holder(CreateFileA(tree.Path("u\\busy.txt").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(holder.valid());
  EXPECT_EQ(-1, IDL_DeleteAll(tree.Path("u").c_str()));
  EXPECT_EQ(13, IDL_IoErr());
  EXPECT_TRUE(tree.Exists("u\\busy.txt"));
}

// --- Junctions and directory links --------------------------------------

// The mount-point form of REPARSE_DATA_BUFFER.
struct MountPointBuffer {
  DWORD tag;
  WORD data_length;
  WORD reserved;
  WORD substitute_offset;
  WORD substitute_length;
  WORD print_offset;
  WORD print_length;
  WCHAR paths[1024];
};

bool SetMountPoint(const std::string& link, const std::string& target) {
  T_FileHandle dir(CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                               nullptr));
  if (!dir.valid()) return false;
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, target.c_str(), -1, wide, MAX_PATH);
  const std::wstring substitute = std::wstring(L"\\??\\") + wide;
  const std::wstring print = wide;
  MountPointBuffer buffer = {};
  buffer.tag = IO_REPARSE_TAG_MOUNT_POINT;
  buffer.substitute_length = static_cast<WORD>(substitute.size() * 2);
  buffer.print_offset = static_cast<WORD>(buffer.substitute_length + 2);
  buffer.print_length = static_cast<WORD>(print.size() * 2);
  memcpy(buffer.paths, substitute.c_str(), buffer.substitute_length);
  memcpy(reinterpret_cast<char*>(buffer.paths) + buffer.print_offset, print.c_str(),
         buffer.print_length);
  buffer.data_length = static_cast<WORD>(8 + buffer.print_offset + buffer.print_length + 2);
  DWORD returned = 0;
  return DeviceIoControl(dir.get(), FSCTL_SET_REPARSE_POINT, &buffer,
                         buffer.data_length + 8u, nullptr, 0, &returned, nullptr) != FALSE;
}

// A junction: an empty folder with mount-point reparse data.
bool MakeJunction(const std::string& link, const std::string& target) {
  if (!CreateDirectoryA(link.c_str(), nullptr)) return false;
  if (SetMountPoint(link, target)) return true;
  RemoveDirectoryA(link.c_str());
  return false;
}

// Wine cannot set reparse data, but shows a Unix symbolic link to a folder
// as a directory with FILE_ATTRIBUTE_REPARSE_POINT; such links are made and
// removed with the Unix tools, since Wine's RemoveDirectoryA follows them.
class DirectoryLinks {
 public:
  ~DirectoryLinks() {
    for (const std::string& link : unix_links_) {
      if (RunUnix("/bin/rm", "/bin/rm -f " + UnixName(link))) WaitFor(link, false);
    }
  }

  bool Make(const std::string& link, const std::string& target) {
    if (MakeJunction(link, target)) return true;
    if (!RunUnix("/bin/ln", "/bin/ln -s " + UnixName(target) + " " + UnixName(link)) ||
        !WaitFor(link, true)) {
      return false;
    }
    unix_links_.push_back(link);
    return (GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }

 private:
  static std::string UnixName(const std::string& path) {
    using Converter = char*(CDECL*)(const wchar_t*);
    auto convert = reinterpret_cast<Converter>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"));
    if (!convert) return "";
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    char* name = convert(wide);
    std::string result = name ? name : "";
    HeapFree(GetProcessHeap(), 0, name);
    return result;
  }

  // Wine starts Unix programs through CreateProcessA, with the command line
  // split at blanks and no quoting; it does not wait for them.
  static bool RunUnix(const char* program, std::string command) {
    if (UnixName("C:\\").empty()) return false;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      return false;
    }
    T_FileHandle process_handle(process.hProcess);
    T_FileHandle thread_handle(process.hThread);
    return true;
  }

  static bool WaitFor(const std::string& link, bool present) {
    for (int tries = 0; tries < 200; ++tries) {
      if ((GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES) == present) return true;
      Sleep(25);
    }
    return false;
  }

  std::vector<std::string> unix_links_;
};

TEST(Delete, NeverEntersAJunctionOrDirectoryLink) {
  TestTree tree;
  DirectoryLinks links;
  tree.Write("outside\\precious.txt", "keep me");
  tree.Write("outside\\deeper\\also.txt", "keep me too");
  tree.Write("t\\a.txt", "x");
  tree.Write("t\\sub\\b.txt", "x");
  if (!links.Make(tree.Path("t\\sub\\link"), tree.Path("outside"))) {
    GTEST_SKIP() << "no junction or directory link can be made here";
  }
  const std::set<std::string> outside = {"deeper\\", "deeper\\also.txt", "precious.txt"};

  // Files only: the link stays and nothing behind it is touched.
  EXPECT_EQ(0, IDL_Delete(tree.Path("t").c_str(), 0, 1, 1, nullptr, nullptr, nullptr));
  EXPECT_EQ((std::set<std::string>{"sub\\", "sub\\link\\"}), Listing(tree, "t"));
  EXPECT_EQ(outside, Listing(tree, "outside"));

  // Folders too: at most the link itself goes. (Windows removes a link with
  // RemoveDirectoryA; Wine refuses for a link to a folder that is not empty.)
  const int result = IDL_DeleteAll(tree.Path("t").c_str());
  EXPECT_EQ(outside, Listing(tree, "outside"));
  if (result == 0) EXPECT_FALSE(tree.Exists("t"));

  // The link given as the path itself is not entered either.
  tree.Write("v\\c.txt", "x");
  if (links.Make(tree.Path("v\\link"), tree.Path("outside"))) {
    EXPECT_EQ(0, IDL_Delete(tree.Path("v\\link").c_str(), 0, 1, 1, nullptr, nullptr, nullptr));
    EXPECT_EQ(outside, Listing(tree, "outside"));
  }
}

}  // namespace
