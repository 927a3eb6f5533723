/*
 * Tables of ordinary and borderline paths pin down the exact results of the path functions,
 * including what a buffer holds after a failure. Many rows sit right at a size limit, one place
 * enough and one too few. The module and Windows folder tests compare with what Win32 itself
 * reports. The module test changes state shared by the whole process and has to put it back before
 * it ends.
 */
#include "base/paths.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Paths, AddPart) {
  struct Case {
    const char* path;
    const char* name;
    size_t size;
    bool ok;
    const char* result;
  };
  const Case cases[] = {
      {"C:\\dir", "x", 64, true, "C:\\dir\\x"},
      {"C:\\dir\\", "x", 64, true, "C:\\dir\\x"},
      {"C:\\dir/", "x", 64, true, "C:\\dir/x"},
      {"", "x", 64, true, "x"},
      {"C:\\dir", "D:x", 64, true, "D:x"},
      {"C:\\dir", "sub\\y", 64, true, "C:\\dir\\sub\\y"},
      // The separator and the terminator must fit as well.
      {"C:\\dir", "x", 9, true, "C:\\dir\\x"},
      {"C:\\dir", "x", 8, false, "C:\\dir"},
      {"C:\\dir\\", "x", 9, true, "C:\\dir\\x"},
      {"C:\\dir\\", "x", 8, false, "C:\\dir\\"},
      {"abcdef", "D:x", 4, true, "D:x"},
      {"abcdef", "D:x", 3, false, "abcdef"},
      {"C:\\dir", "x", 0, false, "C:\\dir"},
  };
  for (const Case& c : cases) {
    // The real buffer is larger than the sizes in the table, so the size passed is the only limit
    // being tested.
    char buffer[64];
    strcpy(buffer, c.path);
    EXPECT_EQ(c.ok, IDL_AddPart(buffer, c.name, c.size)) << c.path << " + " << c.name;
    // Checked after failures too, where the old path must still be there unchanged.
    EXPECT_STREQ(c.result, buffer) << c.path << " + " << c.name;
  }
}

TEST(Paths, JoinPathPutsOneSeparatorBetweenParts) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  // A colon at the end of the folder counts as a join point, and an empty name adds no separator.
  const Case cases[] = {
      {"C:\\dir", "x", "C:\\dir\\x"},
      {"C:\\dir\\", "x", "C:\\dir\\x"},  // a root or a folder given with its separator
      {"C:\\dir/", "x", "C:\\dir/x"},
      {"C:", "x", "C:x"},  // drive-relative stays drive-relative
      {"", "x", "x"},
      {"C:\\dir", "", "C:\\dir"},
      {"", "", ""},
      {"%k19", "%k32", "%k19\\%k32"},
      {"C:\\dir", "sub\\y", "C:\\dir\\sub\\y"},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(Paths, PathPartAndFilePart) {
  struct Case {
    const char* path;
    const char* directory;  // the path cut at IDL_PathPart
    const char* name;       // IDL_FilePart
  };
  const Case cases[] = {
      {"C:\\dir\\file", "C:\\dir", "file"},
      {"C:\\", "C:", ""},
      {"C:x", "C:", "x"},
      {"dir/file.txt", "dir", "file.txt"},
      {"file", "", "file"},
      {"a\\b:c", "a\\b:", "c"},
      {"\\\\server\\share", "\\\\server", "share"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // A writable copy is needed, because the path is cut in place below.
    char buffer[64];
    strcpy(buffer, c.path);
    // The name has to be read before the cut; afterwards the last component of "C:\dir\file" would
    // be "dir".
    EXPECT_STREQ(c.name, IDL_FilePart(buffer)) << c.path;
    *IDL_PathPart(buffer) = '\0';
    EXPECT_STREQ(c.directory, buffer) << c.path;
  }
}

TEST(Paths, PathComponents) {
  struct Case {
    const char* path;
    int first;
    int count;
    size_t size;
    // With -1 the first component is counted from the end, starting at 1; the other rows pass 0
    // and count from the start at 0.
    int direction;
    int result;
    const char* text;
  };
  const char* const kPath = "C:\\dir\\file";
  // In the rows with -1, first 3 of three components becomes index 0, while first 4 becomes -1 and
  // copies nothing. A count of -2 from index 2 leaves 3 - 2 - 2 = -1 components, so that is 0 as
  // well. In the last row "C:\dir" has six characters and would need a size of 7.
  const Case cases[] = {
      {kPath, 0, 1, 64, 0, 1, "C:\\"},
      {kPath, 1, 1, 64, 0, 1, "dir"},
      {kPath, 2, 1, 64, 0, 1, "file"},
      {kPath, 0, 2, 64, 0, 2, "C:\\dir"},
      {kPath, 0, 3, 64, 0, 3, "C:\\dir\\file"},
      {kPath, 1, 9, 64, 0, 2, "dir\\file"},
      {kPath, 3, 1, 64, 0, 0, ""},
      {kPath, 1, 1, 64, -1, 1, "file"},
      {kPath, 3, 2, 64, -1, 2, "C:\\dir"},
      {kPath, 4, 1, 64, -1, 0, ""},
      {kPath, 0, -1, 64, 0, 2, "C:\\dir"},
      {kPath, 2, -2, 64, 0, 0, ""},
      {kPath, 0, 0, 64, 0, 0, ""},
      {"dir/sub/x", 0, 2, 64, 0, 2, "dir/sub"},
      {"a\\\\b", 1, 1, 64, 0, 1, ""},
      {"a\\\\b", 2, 1, 64, 0, 1, "b"},
      {"dir\\", 1, 1, 64, 0, 1, ""},
      {"", 0, 1, 64, 0, 0, ""},
      // Size limits: s - 1 characters; the drive form needs three places.
      {kPath, 1, 1, 4, 0, 1, "dir"},
      {kPath, 1, 1, 3, 0, 0, ""},
      {kPath, 0, 1, 4, 0, 1, "C:\\"},
      {kPath, 0, 1, 3, 0, 0, ""},
      {kPath, 0, 2, 6, 0, 0, ""},
  };
  for (const Case& c : cases) {
    // The old text shows that a result of 0 must still leave an empty string behind.
    char buffer[64] = "junk";
    EXPECT_EQ(c.result, IDL_PathComponents(c.path, c.first, c.count, buffer, c.size,
                                           c.direction))
        << c.path << " " << c.first << "/" << c.count << "/" << c.size << "/" << c.direction;
    EXPECT_STREQ(c.text, buffer)
        << c.path << " " << c.first << "/" << c.count << "/" << c.size << "/" << c.direction;
  }
  // Without a buffer the answer is the number of components; the first component and the count
  // play no part.
  EXPECT_EQ(3, IDL_PathComponents(kPath, 0, 1, nullptr, 0, 0));
  EXPECT_EQ(0, IDL_PathComponents("", 0, 1, nullptr, 0, 0));
  EXPECT_EQ(2, IDL_PathComponents("dir\\", 0, 1, nullptr, 0, 0));
}

TEST(Paths, CleanPath) {
  // The longest name a file system allows, and one character more.
  const std::string longest = "a\\" + std::string(255, 'n') + "\\z";
  const std::string too_long = "a\\" + std::string(256, 'n') + "\\z";
  struct Case {
    const char* path;
    size_t size;
    const char* result;  // null: the call fails
    const char* buffer;  // what the buffer holds afterwards
  };
  // In "a\b\..\..\c" each ".." takes back one component, which leaves only "c". In "..\..\x" there
  // is nothing to take back, so both stay.
  const Case cases[] = {
      {"C:\\a\\.\\b\\..\\c", 64, "C:\\a\\c", "C:\\a\\c"},
      {"..\\x", 64, "..\\x", "..\\x"},
      {"..\\..\\x", 64, "..\\..\\x", "..\\..\\x"},
      {"a\\b\\..\\..\\c", 64, "c", "c"},
      {"\\dir", 64, "dir", "dir"},
      {"a//b/./c", 64, "a\\b\\c", "a\\b\\c"},
      {"C:\\..\\x", 64, "C:\\x", "C:\\x"},
      {"", 64, "", ""},
      {"abc\\def", 8, "abc\\def", "abc\\def"},
      {"abc\\def", 7, nullptr, "abc"},
      {longest.c_str(), 600, longest.c_str(), longest.c_str()},
      // Not cut short at the component: the call fails.
      {too_long.c_str(), 600, nullptr, "a"},
  };
  for (const Case& c : cases) {
    char buffer[600] = "junk";
    char* result = IDL_CleanPath(c.path, buffer, c.size);
    if (c.result) {
      EXPECT_EQ(buffer, result) << c.path;
    } else {
      EXPECT_EQ(nullptr, result) << c.path;
    }
    // A failing call leaves what was built so far: "abc\def" needs 8 places, so with 7 only "abc"
    // is there.
    EXPECT_STREQ(c.buffer, buffer) << c.path;
  }
  EXPECT_EQ(nullptr, IDL_CleanPath(nullptr, nullptr, 0));
  // With a null buffer the size is ignored and the result lies in static storage.
  char* kept = IDL_CleanPath("x\\.\\y", nullptr, 0);
  ASSERT_NE(nullptr, kept);
  EXPECT_STREQ("x\\y", kept);
  // Handing that result back must return the same pointer with the text intact, not clear it
  // first.
  EXPECT_EQ(kept, IDL_CleanPath(kept, nullptr, 0));
  EXPECT_STREQ("x\\y", kept);
}

TEST(Paths, HasWildcards) {
  struct Case {
    const char* text;
    bool wild;
  };
  // A single character of the set is enough, even an unmatched "]"; braces, parentheses and "!" do
  // not count.
  const Case cases[] = {
      {"*.txt", true}, {"file?.doc", true}, {"[a-c]x", true}, {"a]", true},
      {"a;b", true},   {"C:\\dir\\file.txt", false}, {"", false}, {"{}()!", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.wild, IDL_HasWildcards(c.text)) << c.text;
}

TEST(Paths, ModuleDirIsTheProgramsFolderUntilAModuleIsGiven) {
  char expected[MAX_PATH];
  GetModuleFileNameA(nullptr, expected, sizeof(expected));
  *strrchr(expected, '\\') = '\0';

  char buffer[MAX_PATH] = "junk";
  // Holds only while no module handle has been set, as null stands for the program.
  EXPECT_TRUE(IDL_ModuleDir(buffer, sizeof(buffer)));
  EXPECT_STREQ(expected, buffer);

  // The whole module name must fit, although only its folder is kept.
  char small[8] = "junk";
  // Seven characters cannot hold the full module name, and the old text must give way to an empty
  // string.
  EXPECT_FALSE(IDL_ModuleDir(small, sizeof(small)));
  EXPECT_STREQ("", small);

  // kernel32.dll is loaded in every Win32 process and comes from the system folder, which gives a
  // known answer.
  IDL_SetModuleHandle(GetModuleHandleA("kernel32.dll"));
  EXPECT_TRUE(IDL_ModuleDir(buffer, sizeof(buffer)));
  char system[MAX_PATH];
  GetSystemDirectoryA(system, sizeof(system));
  // Case is ignored, since the two calls may spell the same folder differently.
  EXPECT_EQ(0, lstrcmpiA(system, buffer)) << buffer;
  // The handle is global, so leaving it set would change later calls of IDL_ModuleDir.
  IDL_SetModuleHandle(nullptr);
}

TEST(Paths, WindowsDir) {
  char expected[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(expected, sizeof(expected));
  char buffer[MAX_PATH];
  EXPECT_EQ(buffer, IDL_WindowsDir(buffer, sizeof(buffer)));
  EXPECT_STREQ(expected, buffer);
  // A null buffer selects static storage with a size of its own, so the 0 passed here does not
  // matter.
  char* fixed = IDL_WindowsDir(nullptr, 0);
  ASSERT_NE(nullptr, fixed);
  EXPECT_STREQ(expected, fixed);
  // A size of just the name's length leaves no place for the terminator; length + 2 is the
  // smallest size that works.
  EXPECT_EQ(nullptr, IDL_WindowsDir(buffer, length));
  EXPECT_EQ(buffer, IDL_WindowsDir(buffer, length + 2));
}

}  // namespace
